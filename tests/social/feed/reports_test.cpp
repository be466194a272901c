/*
 * Checks how content reports are filed and looked up, using a fake server and a chosen session
 * state. Filing is a PUT whose path is built from the target kind and the escaped identifier;
 * looking up is a GET whose 404 means that no report exists.
 */
#include "social/feed/reports.h"

#include <gtest/gtest.h>

#include "core/error.h"
#include "serde/json.h"
#include "support/fakes/fake_product_session.h"
#include "support/fakes/fake_social_services.h"
#include "support/run_async.h"

namespace fernwick::social::feed {
namespace {

using test::FakeProductSession;
using test::FakeResponse;
using test::FakeSocialServices;

class ReportsTest : public ::testing::Test {
 protected:
  SocialClient client(FakeProductSession& session) {
    return session.client_for(fake_.social_base());
  }

  FakeSocialServices fake_;
};

TEST_F(ReportsTest, AReportIsPutWithItsBodyUnderItsTarget) {
  // The route is registered in its escaped form, so the identifier "c/1" has to arrive as the
  // single segment c%2F1 to be answered.
  fake_.server.on("PUT", FakeSocialServices::social("comments/c%2F1/report"))
      .reply(FakeResponse::json(R"({"status":"open"})"));
  auto session = FakeProductSession::signed_in();
  // The blank last argument leaves no key in the body, while the second keeps its surrounding
  // spaces as given.
  const auto answer =
      test::run_async(file_report(client(session), ReportTarget::Comment, "c/1",
                                  report_body({"no_credit"}, " https://a.example ", "  ")));
  EXPECT_EQ(serde::to_json(answer), R"({"status":"open"})");
  const auto request = fake_.server.requests().at(0);
  EXPECT_EQ(request.body, R"({"reasons":["no_credit"],"stolenFrom":" https://a.example "})");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.header("Authorization"), "Bearer svc-token");
}

TEST_F(ReportsTest, NoReportIsNullAndOtherFailuresAreErrors) {
  auto in = FakeProductSession::signed_in();
  auto out = FakeProductSession::signed_out();
  auto& status = fake_.server.on("GET", FakeSocialServices::social("posts/p1/report"));
  status.reply(FakeResponse::text(404, "none"));
  // Signed out, the lookup answers "no report" by itself without a request, instead of failing
  // with a sign-in error.
  EXPECT_EQ(test::run_async(report_status(client(out), ReportTarget::Post, "p1")), std::nullopt);
  EXPECT_EQ(fake_.server.count(), 0u);
  // A 404 is a final answer and is not retried, hence one request.
  EXPECT_EQ(test::run_async(report_status(client(in), ReportTarget::Post, "p1")), std::nullopt);
  EXPECT_EQ(fake_.server.count(), 1u);

  status.reply(FakeResponse::text(500, "broken"));
  EXPECT_EQ(test::run_async_error(report_status(client(in), ReportTarget::Post, "p1")),
            "social: report status failed: HTTP 500 Internal Server Error — broken");
  // One request came from the 404 above and two from the 500, since a failed read is tried a
  // second time.
  EXPECT_EQ(fake_.server.count(), 3u);
}

}  // namespace
}  // namespace fernwick::social::feed
