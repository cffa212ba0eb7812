// The X11 clipboard of our own under a real X server (run under Xvfb): a
// reader written here with Xlib asks for the clipboard as any other client
// does, in one property or over INCR; and X errors that would end the
// program under Xlib's default handler are only recorded.

// gtest first: Xlib's macros (None, Bool, Status) would break its templates.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runner/x11_clipboard.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace velmora::runner {
namespace {

using Clock = std::chrono::steady_clock;

// One client reading CLIPBOARD into a window of its own.
class Reader {
 public:
  Reader() : d_(XOpenDisplay(nullptr)) {
    if (!d_) return;
    w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d_, w_, PropertyChangeMask);
    clipboard_ = XInternAtom(d_, "CLIPBOARD", False);
    prop_ = XInternAtom(d_, "READER_PROP", False);
    incr_ = XInternAtom(d_, "INCR", False);
  }
  ~Reader() {
    if (d_) XCloseDisplay(d_);
  }
  bool ok() const { return d_ != nullptr; }
  Display* display() const { return d_; }
  Window window() const { return w_; }
  Atom atom(const char* name) const { return XInternAtom(d_, name, False); }

  struct Got {
    Atom type = None;
    bool incremental = false;
    std::string bytes;
  };

  // Asks for `target`; none when refused. With `chunks_then_quit`, stops
  // (leaving the owner mid-transfer) after that many INCR chunks.
  std::optional<Got> read(Atom target, int chunks_then_quit = -1) {
    // Property events of earlier reads are no part of this one.
    XSync(d_, False);
    XEvent stale;
    while (XCheckTypedWindowEvent(d_, w_, PropertyNotify, &stale) == True) {
    }
    XConvertSelection(d_, clipboard_, target, prop_, w_, CurrentTime);
    XFlush(d_);
    XEvent ev;
    if (!wait_for(ev, [&](XEvent& e) {
          return XCheckTypedWindowEvent(d_, w_, SelectionNotify, &e) == True;
        }))
      return std::nullopt;
    if (ev.xselection.property == None) return std::nullopt;
    Got got;
    std::string first = take_property(&got.type);
    if (got.type != incr_) {
      got.bytes = std::move(first);
      return got;
    }
    got.incremental = true;
    // Events before our deletion of the INCR property (its own NewValue)
    // are not chunks.
    if (!wait_for(ev, [&](XEvent& e) {
          return XCheckTypedWindowEvent(d_, w_, PropertyNotify, &e) == True &&
                 e.xproperty.atom == prop_ && e.xproperty.state == PropertyDelete;
        }))
      return std::nullopt;
    for (int chunk = 0;; ++chunk) {
      if (chunk == chunks_then_quit) return got;
      if (!wait_for(ev, [&](XEvent& e) {
            return XCheckTypedWindowEvent(d_, w_, PropertyNotify, &e) == True &&
                   e.xproperty.atom == prop_ && e.xproperty.state == PropertyNewValue;
          }))
        return std::nullopt;
      Atom type = None;
      std::string part = take_property(&type);
      if (part.empty()) return got;
      got.type = type;
      got.bytes += part;
    }
  }

  std::vector<Atom> targets() {
    std::optional<Got> g = read(atom("TARGETS"));
    std::vector<Atom> out;
    if (!g) return out;
    const long* items = reinterpret_cast<const long*>(g->bytes.data());
    for (std::size_t i = 0; i < g->bytes.size() / sizeof(long); ++i)
      out.push_back(static_cast<Atom>(items[i]));
    return out;
  }

 private:
  template <class Pred>
  bool wait_for(XEvent& ev, Pred pred) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
      if (pred(ev)) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
  }

  // Reads and deletes the property (the deletion asks an INCR owner for more).
  std::string take_property(Atom* type) {
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(d_, w_, prop_, 0, LONG_MAX / 4, True, AnyPropertyType, type, &format, &n,
                       &after, &data);
    std::string out;
    if (data) {
      // Format 32 items come as longs.
      const std::size_t unit = format == 32 ? sizeof(long) : format / 8;
      out.assign(reinterpret_cast<const char*>(data), n * unit);
      XFree(data);
    }
    XFlush(d_);
    return out;
  }

  Display* d_ = nullptr;
  Window w_ = 0;
  Atom clipboard_ = 0, prop_ = 0, incr_ = 0;
};

std::string patterned(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i)
    s[i] = static_cast<char>(i % 251 == 0 ? '\n' : 'a' + (i * 7) % 26);
  return s;
}

SharedClipText pieces_of(const std::string& s, std::size_t piece) {
  std::vector<std::string> parts;
  for (std::size_t at = 0; at < s.size(); at += piece)
    parts.push_back(s.substr(at, piece));
  return std::make_shared<const ClipText>(std::move(parts));
}

class X11Clipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_ = SelectionOwner::start();
    if (!owner_) GTEST_SKIP() << "no X server (run under xvfb-run)";
  }
  std::unique_ptr<SelectionOwner> owner_;
};

// Waits until `r`'s read of UTF8_STRING gives exactly `want`.
void expect_clipboard(Reader& r, const std::string& want, bool incremental) {
  std::optional<Reader::Got> got;
  for (int i = 0; i < 100 && !(got = r.read(r.atom("UTF8_STRING"))); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->incremental, incremental);
  EXPECT_EQ(got->type, r.atom("UTF8_STRING"));
  EXPECT_EQ(got->bytes.size(), want.size());
  EXPECT_TRUE(got->bytes == want);
}

TEST_F(X11Clipboard, ServesSmallAndHugeTextsToEveryReaderUntilAnotherClientOwnsIt) {
  Reader a, b;
  ASSERT_TRUE(a.ok() && b.ok());
  const std::string small = "name\tqty\nann\t\"a\tb\"";
  owner_->own(std::make_shared<const ClipText>(small));
  expect_clipboard(a, small, false);
  const std::vector<Atom> targets = a.targets();
  for (const char* t : {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT"})
    EXPECT_NE(std::find(targets.begin(), targets.end(), a.atom(t)), targets.end()) << t;

  // Above the server's request limit: INCR, from a text kept in pieces.
  const std::string big = patterned(owner_->single_property_limit() + 3 * 1024 * 1024 + 17);
  owner_->own(pieces_of(big, 1000003));
  expect_clipboard(a, big, true);
  expect_clipboard(b, big, true);  // a second client, then the first again
  expect_clipboard(a, big, true);
  std::optional<Reader::Got> mime = b.read(b.atom("text/plain;charset=utf-8"));
  ASSERT_TRUE(mime);
  EXPECT_TRUE(mime->bytes == big);

  // Another client takes the clipboard: we stop answering for it.
  XSetSelectionOwner(b.display(), XInternAtom(b.display(), "CLIPBOARD", False), b.window(),
                     CurrentTime);
  XSync(b.display(), False);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(XGetSelectionOwner(a.display(), XInternAtom(a.display(), "CLIPBOARD", False)),
            b.window());
  owner_->own(std::make_shared<const ClipText>(small));  // a new copy takes it back
  const Atom clip_a = XInternAtom(a.display(), "CLIPBOARD", False);
  for (int i = 0; i < 500 && XGetSelectionOwner(a.display(), clip_a) == b.window(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  expect_clipboard(a, small, false);
  EXPECT_EQ(owner_->take_failure(), std::nullopt);
}

// A reader that vanishes mid-transfer makes the owner's next request fail
// with BadWindow; that must neither end the program nor stop the serving.
TEST_F(X11Clipboard, AReaderGoneMidTransferLeavesTheOthersServed) {
  const std::string big = patterned(owner_->single_property_limit() + 9 * 1024 * 1024);
  owner_->own(pieces_of(big, 1 << 22));
  {
    Reader quitter;
    ASSERT_TRUE(quitter.ok());
    expect_clipboard(quitter, big, true);  // the owner holds the clipboard now
    std::optional<Reader::Got> part = quitter.read(quitter.atom("UTF8_STRING"), 1);
    ASSERT_TRUE(part);
    EXPECT_TRUE(part->incremental);
    XDestroyWindow(quitter.display(), quitter.window());
    XSync(quitter.display(), False);
  }
  Reader next;
  ASSERT_TRUE(next.ok());
  expect_clipboard(next, big, true);
}

TEST(XErrors, AnErrorOnAnyConnectionIsRecordedNotFatal) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) GTEST_SKIP() << "no X server (run under xvfb-run)";
  install_x_error_handler();
  const std::size_t before = x_error_count();
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(d, w);
  XMapWindow(d, w);  // BadWindow: Xlib's default handler would exit here
  XChangeProperty(d, w, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>("x"), 1);
  XSync(d, False);
  EXPECT_EQ(x_error_count(), before + 2);
  // The connection still works.
  Window w2 = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
  XSync(d, False);
  EXPECT_EQ(x_error_count(), before + 2);
  XDestroyWindow(d, w2);
  XCloseDisplay(d);
}

}  // namespace
}  // namespace velmora::runner
