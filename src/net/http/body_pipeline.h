#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fernwick::net::http {

/// Hands the body of one download, as the transfer thread receives it, to two workers beside
/// it: one writes the bytes, the other hashes them, each in order and both at once, so that
/// the transfer thread only copies. The first buffer is handed over small, so that both start
/// with the first bytes. Memory stays bounded: at most kSlots filled buffers wait; with all of
/// them taken ready() answers false and the transfer pauses until `on_room`, which comes once
/// half of them are free again (a transfer woken for every freed buffer would spend its time
/// being woken, and leave the stages without work meanwhile). A short body (announced below
/// kPipelinedFrom, or not announced and not yet that long) is written and hashed in place, piece
/// by piece as the transfer hands it over, where a hand-off or a copy would cost more than it
/// saves.
///
/// The output may be opened on the write stage's worker while the request is still on its way
/// (open_beside): every write, inline or beside, waits for it.
///
/// Used from one thread (the transfer thread); the stages run on the body workers.
class BodyPipeline {
 public:
  /// One stage: takes the next piece, in order; a text ends the pipeline as failed.
  using Stage = std::function<std::optional<std::string>(std::string_view)>;

  /// Opens the output; a text ends the pipeline as failed.
  using Open = std::function<std::optional<std::string>()>;

  static constexpr std::size_t kSlotBytes = 256u << 10;
  static constexpr std::size_t kFirstSlotBytes = 64u << 10;
  static constexpr std::size_t kSlots = 16;
  /// Free buffers a paused producer is resumed with.
  static constexpr std::size_t kResumeWith = kSlots / 2;
  static constexpr std::uint64_t kPipelinedFrom = 1u << 20;

  /// `on_room` is called, from a worker, after ready() answered false, once kResumeWith
  /// buffers are free again or a stage has failed.
  BodyPipeline(Stage write, Stage hash, std::function<void()> on_room);
  /// Abandons what is still under way.
  ~BodyPipeline();
  BodyPipeline(const BodyPipeline&) = delete;
  BodyPipeline& operator=(const BodyPipeline&) = delete;

  /// Opens the output on the write stage's worker now; no write starts before `open` has
  /// ended. Called at most once, before the first piece.
  void open_beside(Open open);
  /// The announced length of the body: a long one goes to the workers from its first byte.
  void expect(std::optional<std::uint64_t> length);
  /// Whether the next piece can be taken; false: wait for on_room.
  bool ready();
  /// Takes a piece (after ready() answered true); the first stage failure when one has failed.
  std::optional<std::string> take(std::string_view bytes);
  /// Waits until the output is open and both stages have had every byte taken; the first
  /// failure, if any.
  std::optional<std::string> drain();
  /// Stops: waiting buffers are dropped, an open or a stage still running is waited for, none
  /// starts after (an open that had not started never runs).
  void abandon();
  /// The first stage failure so far.
  [[nodiscard]] std::optional<std::string> failure() const;

 private:
  struct Ring;

  bool publish_filled();

  bool pipelined_ = false;
  bool handed_over_ = false;  ///< a buffer went to the workers
  bool opened_ = false;  ///< the output is known to be open
  std::uint64_t taken_ = 0;
  std::string filling_;  ///< the buffer being filled, not yet handed to the workers
  std::shared_ptr<Ring> ring_;
};

}  // namespace fernwick::net::http
