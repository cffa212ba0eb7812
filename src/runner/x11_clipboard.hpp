#pragma once
// The X11 clipboard of our own, for copies of any size: a selection owner on
// a connection and thread of its own that serves CLIPBOARD from a shared
// text by offset, in one property when the text fits the server's request
// limit and with the INCR protocol above it, to any number of readers one
// after another or at once, until another client takes the clipboard.
//
// And the process's X error handler: Xlib's default one ends the program on
// any error, so every error is recorded instead (the owner's as a failed
// copy the window can tell, SDL's on standard error).
//
// Xlib stays behind this header: nothing else in the program includes it.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "core/clip_text.hpp"

namespace velmora::runner {

// Makes our handler the process's X error handler; again after a library
// (SDL, a GL driver) may have put its own in place. Main thread.
void install_x_error_handler();

// X errors recorded so far, over every connection (tests).
std::size_t x_error_count();

class SelectionOwner {
 public:
  // Opens its own connection to $DISPLAY and starts its thread; none when no
  // X server can be reached (a Wayland session keeps the toolkit's path).
  static std::unique_ptr<SelectionOwner> start();
  ~SelectionOwner();
  SelectionOwner(const SelectionOwner&) = delete;
  SelectionOwner& operator=(const SelectionOwner&) = delete;

  // Takes the clipboard for `text` (any thread; returns at once). Readers
  // that are in the middle of the previous text finish reading it.
  void own(SharedClipText text);

  // Why the last copies failed, once (the clipboard could not be taken, the
  // server refused a transfer); none when all went well. Any thread.
  std::optional<std::string> take_failure();

  // Texts up to this size go in one property; larger ones in INCR chunks.
  std::size_t single_property_limit() const;

  struct Impl;

 private:
  explicit SelectionOwner(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmora::runner
