#include "runner/x11_clipboard.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace velmora::runner {

namespace {

using Clock = std::chrono::steady_clock;

// A reader that stops taking chunks is dropped after this long.
constexpr auto kStaleTransfer = std::chrono::seconds(30);
// INCR chunks: large enough that a gigabyte takes a few hundred round trips.
constexpr std::size_t kMaxChunk = std::size_t{4} << 20;

struct ErrorRecord {
  Display* display = nullptr;
  XID resource = 0;
  unsigned char code = 0;
  std::string text;
};

// The handler's records. Errors of an owner's connection wait here for its
// thread; the rest go to standard error.
struct ErrorLog {
  std::mutex mu;
  std::vector<Display*> owner_displays;
  std::vector<ErrorRecord> pending;
  std::size_t count = 0;
};

ErrorLog& error_log() {
  static ErrorLog* log = new ErrorLog;  // never destroyed: Xlib may call late
  return *log;
}

int on_x_error(Display* d, XErrorEvent* e) {
  char what[160] = {};
  XGetErrorText(d, e->error_code, what, sizeof what);
  ErrorRecord r{d, e->resourceid, e->error_code,
                fmt::format("{} (request {}.{})", what, e->request_code, e->minor_code)};
  ErrorLog& log = error_log();
  std::lock_guard lock(log.mu);
  ++log.count;
  const bool owner = std::find(log.owner_displays.begin(), log.owner_displays.end(), d) !=
                     log.owner_displays.end();
  if (owner) {
    if (log.pending.size() < 256) log.pending.push_back(std::move(r));
  } else {
    std::fprintf(stderr, "velmora: X error: %s\n", r.text.c_str());
  }
  return 0;  // keep going: Xlib's default handler would end the program here
}

std::vector<ErrorRecord> take_errors_of(Display* d) {
  ErrorLog& log = error_log();
  std::lock_guard lock(log.mu);
  std::vector<ErrorRecord> out;
  auto keep = std::stable_partition(log.pending.begin(), log.pending.end(),
                                    [d](const ErrorRecord& r) { return r.display != d; });
  std::move(keep, log.pending.end(), std::back_inserter(out));
  log.pending.erase(keep, log.pending.end());
  return out;
}

// One reader of an INCR transfer: the next chunk goes out when it deleted
// the last one.
struct Transfer {
  Window requestor = 0;
  Atom property = 0;
  Atom type = 0;
  SharedClipText text;
  std::size_t offset = 0;
  Clock::time_point last_progress;
};

}  // namespace

void install_x_error_handler() {
  XErrorHandler previous = XSetErrorHandler(on_x_error);
  (void)previous;  // not chained: SDL's and Xlib's both end the program
}

std::size_t x_error_count() {
  ErrorLog& log = error_log();
  std::lock_guard lock(log.mu);
  return log.count;
}

// Everything below runs on the owner's thread, except own(), take_failure()
// and stop(), which only touch the fields under `mu` and the event fd.
struct SelectionOwner::Impl {
  Display* dpy = nullptr;
  Window win = 0;
  int wake_fd = -1;
  std::thread thread;
  std::size_t single_limit = 0;
  std::size_t chunk = 0;

  Atom clipboard = 0, targets = 0, timestamp = 0, incr = 0, utf8 = 0, text_atom = 0, mime_utf8 = 0,
       mime_plain = 0, stamp_prop = 0;

  std::mutex mu;
  std::optional<SharedClipText> next_text;  // handed over by own()
  bool quit = false;
  std::optional<std::string> failure;

  // Owner thread only.
  SharedClipText text;  // what the clipboard holds while we own it
  Time owned_at = CurrentTime;
  std::vector<Transfer> transfers;
  std::vector<char> buf;

  void fail(std::string why) {
    std::lock_guard lock(mu);
    failure = std::move(why);
  }

  void wake() {
    const std::uint64_t one = 1;
    (void)!::write(wake_fd, &one, sizeof one);
  }

  // A server timestamp, from the PropertyNotify of an empty append to our
  // own window (ICCCM: never take a selection at CurrentTime).
  Time server_time() {
    XChangeProperty(dpy, win, stamp_prop, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent ev;
    XWindowEvent(dpy, win, PropertyChangeMask, &ev);
    return ev.xproperty.time;
  }

  void take_clipboard(SharedClipText t) {
    const Time now = server_time();
    XSetSelectionOwner(dpy, clipboard, win, now);
    if (XGetSelectionOwner(dpy, clipboard) != win) {
      text.reset();
      fail("the X server did not give Velmora the clipboard");
      return;
    }
    text = std::move(t);
    owned_at = now;
  }

  bool is_text_target(Atom a) const {
    return a == utf8 || a == mime_utf8 || a == mime_plain || a == text_atom || a == XA_STRING;
  }

  // The text in one property, or the start of an INCR transfer.
  void start_text(Window requestor, Atom property, Atom type) {
    const std::size_t size = text->size();
    if (size <= single_limit) {
      buf.resize(size);
      text->read(0, buf.data(), size);
      XChangeProperty(dpy, requestor, property, type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(buf.data()), static_cast<int>(size));
      return;
    }
    XSelectInput(dpy, requestor, PropertyChangeMask | StructureNotifyMask);
    // A lower bound of the size, as a 32-bit item.
    const long lower_bound = static_cast<long>(std::min<std::size_t>(size, 0x7fffffff));
    XChangeProperty(dpy, requestor, property, incr, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&lower_bound), 1);
    transfers.push_back({requestor, property, type, text, 0, Clock::now()});
  }

  void on_request(const XSelectionRequestEvent& r) {
    XSelectionEvent n{};
    n.type = SelectionNotify;
    n.display = dpy;
    n.requestor = r.requestor;
    n.selection = r.selection;
    n.target = r.target;
    n.time = r.time;
    n.property = None;
    // Obsolete clients name no property: the target serves as one.
    const Atom prop = r.property != None ? r.property : r.target;
    const bool current = r.time == CurrentTime || r.time >= owned_at;
    if (r.selection == clipboard && text && current) {
      if (r.target == targets) {
        const long list[] = {static_cast<long>(targets),    static_cast<long>(timestamp),
                             static_cast<long>(utf8),       static_cast<long>(mime_utf8),
                             static_cast<long>(mime_plain), static_cast<long>(text_atom),
                             static_cast<long>(XA_STRING)};
        XChangeProperty(dpy, r.requestor, prop, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list), std::size(list));
        n.property = prop;
      } else if (r.target == timestamp) {
        const long t = static_cast<long>(owned_at);
        XChangeProperty(dpy, r.requestor, prop, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&t), 1);
        n.property = prop;
      } else if (is_text_target(r.target)) {
        // The bytes are UTF-8 whatever was asked; TEXT names its actual type.
        start_text(r.requestor, prop, r.target == text_atom ? utf8 : r.target);
        n.property = prop;
      }
    }
    XSendEvent(dpy, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&n));
  }

  void forget_window_if_idle(Window w) {
    const bool busy = std::any_of(transfers.begin(), transfers.end(),
                                  [w](const Transfer& t) { return t.requestor == w; });
    if (!busy) XSelectInput(dpy, w, NoEventMask);
  }

  void on_property(const XPropertyEvent& p) {
    if (p.state != PropertyDelete) return;
    auto it = std::find_if(transfers.begin(), transfers.end(), [&](const Transfer& t) {
      return t.requestor == p.window && t.property == p.atom;
    });
    if (it == transfers.end()) return;
    const std::size_t n = std::min(chunk, it->text->size() - it->offset);
    buf.resize(n);
    it->text->read(it->offset, buf.data(), n);
    XChangeProperty(dpy, it->requestor, it->property, it->type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(buf.data()), static_cast<int>(n));
    it->offset += n;
    it->last_progress = Clock::now();
    if (n == 0) {
      // ICCCM: the transfer ends with an empty property; nothing more is sent.
      const Window w = it->requestor;
      transfers.erase(it);
      forget_window_if_idle(w);
    }
  }

  void drop_window(Window w) {
    std::erase_if(transfers, [w](const Transfer& t) { return t.requestor == w; });
  }

  void handle(XEvent& ev) {
    switch (ev.type) {
      case SelectionRequest:
        on_request(ev.xselectionrequest);
        break;
      case SelectionClear:
        // Another client owns the clipboard now; readers already under way finish.
        if (ev.xselectionclear.selection == clipboard) text.reset();
        break;
      case PropertyNotify:
        on_property(ev.xproperty);
        break;
      case DestroyNotify:
        drop_window(ev.xdestroywindow.window);
        break;
      default:
        break;
    }
  }

  void handle_errors() {
    for (const ErrorRecord& e : take_errors_of(dpy)) {
      // A reader that went away mid-transfer is no failure of ours.
      if (e.code == BadWindow) {
        drop_window(e.resource);
        continue;
      }
      fail(e.text);
      // The transfers may be what the server refused: start over clean.
      transfers.clear();
    }
  }

  void run() {
    const int xfd = ConnectionNumber(dpy);
    for (;;) {
      while (XPending(dpy) > 0) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        handle(ev);
      }
      XSync(dpy, False);  // errors of what was just sent reach the handler now
      handle_errors();
      const auto now = Clock::now();
      std::erase_if(transfers,
                    [now](const Transfer& t) { return now - t.last_progress > kStaleTransfer; });
      XFlush(dpy);
      if (XPending(dpy) > 0) continue;
      pollfd fds[2] = {{xfd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
      ::poll(fds, 2, transfers.empty() ? -1 : 1000);
      if (fds[1].revents & POLLIN) {
        std::uint64_t count = 0;
        (void)!::read(wake_fd, &count, sizeof count);
        std::optional<SharedClipText> t;
        {
          std::lock_guard lock(mu);
          if (quit) return;
          t = std::exchange(next_text, std::nullopt);
        }
        if (t) take_clipboard(std::move(*t));
      }
    }
  }
};

std::unique_ptr<SelectionOwner> SelectionOwner::start() {
  install_x_error_handler();
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->dpy = dpy;
  impl->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (impl->wake_fd < 0) {
    XCloseDisplay(dpy);
    return nullptr;
  }
  {
    ErrorLog& log = error_log();
    std::lock_guard lock(log.mu);
    log.owner_displays.push_back(dpy);
  }
  XSetWindowAttributes attrs{};
  attrs.event_mask = PropertyChangeMask;
  impl->win = XCreateWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, 0, InputOnly,
                            CopyFromParent, CWEventMask, &attrs);
  const char* names[] = {"CLIPBOARD",
                         "TARGETS",
                         "TIMESTAMP",
                         "INCR",
                         "UTF8_STRING",
                         "TEXT",
                         "text/plain;charset=utf-8",
                         "text/plain",
                         "VELMORA_CLIPBOARD_TIME"};
  Atom atoms[std::size(names)] = {};
  XInternAtoms(dpy, const_cast<char**>(names), static_cast<int>(std::size(names)), False, atoms);
  impl->clipboard = atoms[0];
  impl->targets = atoms[1];
  impl->timestamp = atoms[2];
  impl->incr = atoms[3];
  impl->utf8 = atoms[4];
  impl->text_atom = atoms[5];
  impl->mime_utf8 = atoms[6];
  impl->mime_plain = atoms[7];
  impl->stamp_prop = atoms[8];
  // Both in 4-byte units; a ChangeProperty request carries 28 bytes of its own.
  long units = XExtendedMaxRequestSize(dpy);
  if (units <= 0) units = XMaxRequestSize(dpy);
  const std::size_t request_bytes = static_cast<std::size_t>(units) * 4;
  impl->single_limit = request_bytes > 1024 ? request_bytes - 1024 : request_bytes / 2;
  impl->chunk = std::min(impl->single_limit, kMaxChunk);
  XFlush(dpy);
  Impl* raw = impl.get();
  impl->thread = std::thread([raw] { raw->run(); });
  return std::unique_ptr<SelectionOwner>(new SelectionOwner(std::move(impl)));
}

SelectionOwner::SelectionOwner(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SelectionOwner::~SelectionOwner() {
  {
    std::lock_guard lock(impl_->mu);
    impl_->quit = true;
  }
  impl_->wake();
  impl_->thread.join();
  impl_->transfers.clear();
  XDestroyWindow(impl_->dpy, impl_->win);
  XCloseDisplay(impl_->dpy);
  ::close(impl_->wake_fd);
  ErrorLog& log = error_log();
  std::lock_guard lock(log.mu);
  std::erase(log.owner_displays, impl_->dpy);
  std::erase_if(log.pending, [d = impl_->dpy](const ErrorRecord& r) { return r.display == d; });
}

void SelectionOwner::own(SharedClipText text) {
  {
    std::lock_guard lock(impl_->mu);
    impl_->next_text = std::move(text);
  }
  impl_->wake();
}

std::optional<std::string> SelectionOwner::take_failure() {
  std::lock_guard lock(impl_->mu);
  return std::exchange(impl_->failure, std::nullopt);
}

std::size_t SelectionOwner::single_property_limit() const {
  return impl_->single_limit;
}

}  // namespace velmora::runner
