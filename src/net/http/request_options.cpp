/*
 * Builds a RequestOptions step by step: new_request_options fills in the defaults and the with_
 * methods add to or replace single fields. Each comes as a pair, one returning a reference to a
 * named object and one passing a temporary on, so a chain can start from either.
 */
#include "net/http/request_options.h"

#include "net/http/shared_client.h"
#include "net/http/timeout.h"

namespace fernwick::net::http {

RequestOptions new_request_options(std::string method, std::string url) {
  RequestOptions options;
  options.url = std::move(url);
  // Read once here: a time-out saved later does not change a request already built.
  options.timeout = timeout_of_seconds(request_timeout_secs());
  // Has to run before the method string is moved from below.
  options.idempotent = is_idempotent_method(method);
  options.method = std::move(method);
  return options;
}

RequestOptions& RequestOptions::with_header(std::string name, std::string value) & {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

RequestOptions&& RequestOptions::with_header(std::string name, std::string value) && {
  // Inside this overload the object is an lvalue, so the call picks the & version and does not
  // recurse.
  return std::move(with_header(std::move(name), std::move(value)));
}

RequestOptions& RequestOptions::with_query(const HeaderList& pairs) & {
  // Repeated calls accumulate pairs in order, as with_header does, while with_bearer replaces the
  // earlier token.
  query.insert(query.end(), pairs.begin(), pairs.end());
  return *this;
}

RequestOptions&& RequestOptions::with_query(const HeaderList& pairs) && {
  return std::move(with_query(pairs));
}

RequestOptions& RequestOptions::with_bearer(std::string token) & {
  bearer = std::move(token);
  return *this;
}

RequestOptions&& RequestOptions::with_bearer(std::string token) && {
  return std::move(with_bearer(std::move(token)));
}

RequestOptions& RequestOptions::with_json_text(std::string json) & {
  // The request has one body: whichever body method runs last wins.
  body = JsonBody{std::move(json)};
  return *this;
}

RequestOptions&& RequestOptions::with_json_text(std::string json) && {
  return std::move(with_json_text(std::move(json)));
}

RequestOptions& RequestOptions::with_form_body(HeaderList pairs) & {
  body = FormBody{std::move(pairs)};
  return *this;
}

RequestOptions&& RequestOptions::with_form_body(HeaderList pairs) && {
  return std::move(with_form_body(std::move(pairs)));
}

RequestOptions& RequestOptions::with_multipart_body(MultipartForm form) & {
  body = std::move(form);
  return *this;
}

RequestOptions&& RequestOptions::with_multipart_body(MultipartForm form) && {
  return std::move(with_multipart_body(std::move(form)));
}

RequestOptions& RequestOptions::with_client(HttpClient sender) & {
  client = std::move(sender);
  return *this;
}

RequestOptions&& RequestOptions::with_client(HttpClient sender) && {
  return std::move(with_client(std::move(sender)));
}

}  // namespace fernwick::net::http
