/*
 * Asks the desktop portal for a file over D-Bus and turns the exchange into one of three outcomes.
 * portal_open_file loads the libdbus table, opens a private connection, subscribes to Response
 * signals and hands over to PortalExchange, whose loop sends the call, learns the request handle
 * from the reply and waits for the Response from that handle. The subscription has to go out
 * before the call, or a quick Response could be missed. The connection belongs to
 * portal_open_file, which closes it once the exchange ends.
 */
#include "app_window/portal_dialog.hpp"

#include <dbus/dbus.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app_window/open_dialog.hpp"

namespace velmora::app::window {

namespace {

// The libdbus functions used, looked up once; all or nothing.
struct Dbus {
  decltype(&dbus_error_init) error_init;
  decltype(&dbus_error_free) error_free;
  decltype(&dbus_bus_get_private) bus_get_private;
  decltype(&dbus_connection_open_private) open_private;
  decltype(&dbus_bus_register) bus_register;
  decltype(&dbus_connection_close) connection_close;
  decltype(&dbus_connection_unref) connection_unref;
  decltype(&dbus_connection_set_exit_on_disconnect) set_exit_on_disconnect;
  decltype(&dbus_bus_add_match) add_match;
  decltype(&dbus_connection_send) send;
  decltype(&dbus_connection_flush) flush;
  decltype(&dbus_connection_read_write) read_write;
  decltype(&dbus_connection_pop_message) pop_message;
  decltype(&dbus_message_new_method_call) new_method_call;
  decltype(&dbus_message_unref) message_unref;
  decltype(&dbus_message_is_signal) is_signal;
  decltype(&dbus_message_get_path) get_path;
  decltype(&dbus_message_get_type) get_type;
  decltype(&dbus_message_get_reply_serial) get_reply_serial;
  decltype(&dbus_message_set_no_reply) set_no_reply;
  decltype(&dbus_message_iter_init) iter_init;
  decltype(&dbus_message_iter_init_append) iter_init_append;
  decltype(&dbus_message_iter_append_basic) append_basic;
  decltype(&dbus_message_iter_open_container) open_container;
  decltype(&dbus_message_iter_close_container) close_container;
  decltype(&dbus_message_iter_get_arg_type) get_arg_type;
  decltype(&dbus_message_iter_get_basic) get_basic;
  decltype(&dbus_message_iter_next) next;
  decltype(&dbus_message_iter_recurse) recurse;
  bool ok = false;
};

// The static is filled once, on the first call, and kept: a library that was missing then stays
// missing for the life of the process. The library is never closed, so the pointers remain valid.
const Dbus& dbus() {
  static const Dbus d = [] {
    Dbus x{};
    void* lib = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return x;
    bool all = true;
    auto get = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      all = all && fn;
    };
    get(x.error_init, "dbus_error_init");
    get(x.error_free, "dbus_error_free");
    get(x.bus_get_private, "dbus_bus_get_private");
    get(x.open_private, "dbus_connection_open_private");
    get(x.bus_register, "dbus_bus_register");
    get(x.connection_close, "dbus_connection_close");
    get(x.connection_unref, "dbus_connection_unref");
    get(x.set_exit_on_disconnect, "dbus_connection_set_exit_on_disconnect");
    get(x.add_match, "dbus_bus_add_match");
    get(x.send, "dbus_connection_send");
    get(x.flush, "dbus_connection_flush");
    get(x.read_write, "dbus_connection_read_write");
    get(x.pop_message, "dbus_connection_pop_message");
    get(x.new_method_call, "dbus_message_new_method_call");
    get(x.message_unref, "dbus_message_unref");
    get(x.is_signal, "dbus_message_is_signal");
    get(x.get_path, "dbus_message_get_path");
    get(x.get_type, "dbus_message_get_type");
    get(x.get_reply_serial, "dbus_message_get_reply_serial");
    get(x.set_no_reply, "dbus_message_set_no_reply");
    get(x.iter_init, "dbus_message_iter_init");
    get(x.iter_init_append, "dbus_message_iter_init_append");
    get(x.append_basic, "dbus_message_iter_append_basic");
    get(x.open_container, "dbus_message_iter_open_container");
    get(x.close_container, "dbus_message_iter_close_container");
    get(x.get_arg_type, "dbus_message_iter_get_arg_type");
    get(x.get_basic, "dbus_message_iter_get_basic");
    get(x.next, "dbus_message_iter_next");
    get(x.recurse, "dbus_message_iter_recurse");
    x.ok = all;
    return x;
  }();
  return d;
}

void append_string(const Dbus& d, DBusMessageIter* it, const char* s) {
  // libdbus takes the address of the value to append, which for a string is the address of the
  // char pointer, not the pointer itself.
  d.append_basic(it, DBUS_TYPE_STRING, &s);
}

// One filter: (name, [(0, glob), ...]).
void append_filter(const Dbus& d, DBusMessageIter* list, const char* name,
                   std::initializer_list<const char*> globs) {
  DBusMessageIter filter, patterns, pattern;
  // libdbus wants the element signature for arrays and variants but null for structs and dict
  // entries. A parent must not be appended to while a container inside it is open, so they are
  // closed from the inside out.
  d.open_container(list, DBUS_TYPE_STRUCT, nullptr, &filter);
  append_string(d, &filter, name);
  d.open_container(&filter, DBUS_TYPE_ARRAY, "(us)", &patterns);
  for (const char* g : globs) {
    d.open_container(&patterns, DBUS_TYPE_STRUCT, nullptr, &pattern);
    dbus_uint32_t kind = 0;  // a glob
    d.append_basic(&pattern, DBUS_TYPE_UINT32, &kind);
    append_string(d, &pattern, g);
    d.close_container(&patterns, &pattern);
  }
  d.close_container(&filter, &patterns);
  d.close_container(list, &filter);
}

DBusMessage* open_file_call(const Dbus& d) {
  DBusMessage* m =
      d.new_method_call("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                        "org.freedesktop.portal.FileChooser", "OpenFile");
  if (!m) return nullptr;
  DBusMessageIter args, options, entry, variant, filters;
  d.iter_init_append(m, &args);
  append_string(d, &args, "");  // no parent window
  append_string(d, &args, "");  // no title
  d.open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &options);
  d.open_container(&options, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  append_string(d, &entry, "filters");
  d.open_container(&entry, DBUS_TYPE_VARIANT, "a(sa(us))", &variant);
  d.open_container(&variant, DBUS_TYPE_ARRAY, "(sa(us))", &filters);
  append_filter(d, &filters, "All Supported", {"*.csv", "*.CSV", "*.tsv", "*.TSV"});
  append_filter(d, &filters, "CSV", {"*.csv", "*.CSV"});
  append_filter(d, &filters, "TSV", {"*.tsv", "*.TSV"});
  d.close_container(&variant, &filters);
  d.close_container(&entry, &variant);
  d.close_container(&options, &entry);
  d.close_container(&args, &options);
  return m;
}

// The first of the "uris" in a Response's results, when the user chose one.
std::optional<std::filesystem::path> chosen_path(const Dbus& d, DBusMessage* response) {
  DBusMessageIter it, results, entry, value, uris;
  if (!d.iter_init(response, &it) || d.get_arg_type(&it) != DBUS_TYPE_UINT32) return std::nullopt;
  dbus_uint32_t code = 1;
  d.get_basic(&it, &code);
  // A Response carries a status number and then a dictionary of results; 0 is the only status with
  // a choice, so a cancelled dialog ends here with no path.
  if (code != 0 || !d.next(&it) || d.get_arg_type(&it) != DBUS_TYPE_ARRAY) return std::nullopt;
  d.recurse(&it, &results);
  for (; d.get_arg_type(&results) == DBUS_TYPE_DICT_ENTRY; d.next(&results)) {
    d.recurse(&results, &entry);
    const char* key = nullptr;
    if (d.get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
    d.get_basic(&entry, &key);
    if (std::string_view(key) != "uris" || !d.next(&entry)) continue;
    // The dictionary value is a variant, so one recurse enters it and a second enters the array of
    // strings. An empty array shows no string at its start and gives no path.
    d.recurse(&entry, &value);
    if (d.get_arg_type(&value) != DBUS_TYPE_ARRAY) return std::nullopt;
    d.recurse(&value, &uris);
    if (d.get_arg_type(&uris) != DBUS_TYPE_STRING) return std::nullopt;
    const char* uri = nullptr;
    d.get_basic(&uris, &uri);
    return path_from_file_uri(uri);
  }
  return std::nullopt;
}

// Asks the portal to close a request whose answer is no longer wanted, so
// its dialog does not linger; no reply is awaited.
void close_request(const Dbus& d, DBusConnection* conn, const std::string& handle) {
  DBusMessage* m = d.new_method_call("org.freedesktop.portal.Desktop", handle.c_str(),
                                     "org.freedesktop.portal.Request", "Close");
  if (!m) return;
  d.set_no_reply(m, true);
  d.send(conn, m, nullptr);
  d.message_unref(m);
  // send only queues the message; the flush writes it out before portal_open_file closes the
  // connection.
  d.flush(conn);
}

// The exchange on one private connection. The call and its Response are
// read from the connection's queue by hand (no blocking call), so the wait
// can look at the bounds and the cancel flag between reads.
class PortalExchange {
 public:
  PortalExchange(const Dbus& d, DBusConnection* conn) : d_(d), conn_(conn) {}

  // Sends the call and then loops: check the cancel flag, check the bound that applies, read for
  // at most 100 ms, handle everything queued. handle_ marks the phase: while it is empty the reply
  // bound counts from start, and afterwards the answer deadline applies. With the default bounds
  // and a handle that arrives after 2 s, the wait may last 10 minutes from that point.
  PortalAnswer run(const PortalBounds& bounds, const std::atomic<bool>& cancel) {
    using Clock = std::chrono::steady_clock;
    DBusMessage* call = open_file_call(d_);
    if (!call) return PortalAnswer{PortalOutcome::NoPortal, {}};
    dbus_uint32_t serial = 0;
    const bool sent = d_.send(conn_, call, &serial);
    d_.message_unref(call);
    if (!sent) return PortalAnswer{PortalOutcome::NoPortal, {}};
    const Clock::time_point start = Clock::now();
    Clock::time_point answer_deadline{};
    for (;;) {
      if (cancel.load()) {
        // Before the handle arrives there is no request to address, so nothing is sent and the
        // caller just closes the connection. Cancelling counts as Answered with no path, like a
        // cancel by the user, so it is not taken for a failed portal.
        if (!handle_.empty()) close_request(d_, conn_, handle_);
        return PortalAnswer{PortalOutcome::Answered, {}};
      }
      const Clock::time_point now = Clock::now();
      if (handle_.empty() && now - start >= bounds.reply) {
        return PortalAnswer{PortalOutcome::NoAnswer, {}};
      }
      if (!handle_.empty() && now >= answer_deadline) {
        close_request(d_, conn_, handle_);
        return PortalAnswer{PortalOutcome::NoAnswer, {}};
      }
      // A bus that went away counts as no portal.
      if (!d_.read_write(conn_, 100)) return PortalAnswer{PortalOutcome::NoPortal, {}};
      while (DBusMessage* m = d_.pop_message(conn_)) {
        std::optional<PortalAnswer> done = take(m, serial);
        d_.message_unref(m);
        if (done) return *done;
        if (!handle_.empty() && answer_deadline == Clock::time_point{})
          answer_deadline = Clock::now() + bounds.answer;
        if (std::optional<PortalAnswer> early = early_response()) return *early;
      }
    }
  }

 private:
  // A finished exchange, or none to keep waiting.
  std::optional<PortalAnswer> take(DBusMessage* m, dbus_uint32_t serial) {
    const int type = d_.get_type(m);
    // Signals carry reply serial 0 and a sent message never has serial 0, so only the answer to
    // our own call gets in here. An error reply, such as one for a service that does not exist,
    // means no portal.
    if (handle_.empty() && d_.get_reply_serial(m) == serial) {
      if (type == DBUS_MESSAGE_TYPE_ERROR) return PortalAnswer{PortalOutcome::NoPortal, {}};
      DBusMessageIter it;
      const char* path = nullptr;
      if (type != DBUS_MESSAGE_TYPE_METHOD_RETURN || !d_.iter_init(m, &it) ||
          d_.get_arg_type(&it) != DBUS_TYPE_OBJECT_PATH)
        return PortalAnswer{PortalOutcome::NoPortal, {}};
      d_.get_basic(&it, &path);
      // Copied into a string, because path points into the message, which run unrefs as soon as
      // take returns.
      handle_ = path;
      return std::nullopt;
    }
    if (!d_.is_signal(m, "org.freedesktop.portal.Request", "Response") || !d_.get_path(m))
      return std::nullopt;
    const std::string at = d_.get_path(m);
    if (handle_.empty()) {
      // The Response may overtake the call's reply; keep it for the handle.
      early_.emplace_back(at, chosen_path(d_, m));
      return std::nullopt;
    }
    // The match rule names no path, so a Response to another request may arrive too; only one sent
    // from our handle counts.
    if (at != handle_) return std::nullopt;
    return PortalAnswer{PortalOutcome::Answered, chosen_path(d_, m)};
  }

  // Does nothing until the handle is known, then looks for a kept Response with that path. If
  // there is none the list is emptied for good: from then on take compares a Response with the
  // handle directly and keeps nothing.
  std::optional<PortalAnswer> early_response() {
    if (handle_.empty()) return std::nullopt;
    for (auto& [at, chosen] : early_) {
      if (at == handle_) return PortalAnswer{PortalOutcome::Answered, std::move(chosen)};
    }
    early_.clear();
    return std::nullopt;
  }

  const Dbus& d_;
  DBusConnection* conn_;
  std::string handle_;
  std::vector<std::pair<std::string, std::optional<std::filesystem::path>>> early_;
};

}  // namespace

PortalAnswer portal_open_file(const PortalBounds& bounds, const std::atomic<bool>& cancel) {
  const Dbus& d = dbus();
  if (!d.ok) return PortalAnswer{PortalOutcome::NoPortal, {}};
  DBusError err;
  d.error_init(&err);
  // A private connection: closing it leaves no shared state behind, and
  // drops whatever the portal still sends on it. The address is read at each
  // call (libdbus keeps the first one it saw for the life of the process).
  DBusConnection* conn = nullptr;
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) {
    conn = d.open_private(address, &err);
    // Opening an address only makes the connection; the bus accepts calls after registration,
    // which bus_get_private does by itself on the other branch. A private connection must be
    // closed before its last reference is dropped.
    if (conn && !d.bus_register(conn, &err)) {
      d.connection_close(conn);
      d.connection_unref(conn);
      conn = nullptr;
    }
  } else {
    conn = d.bus_get_private(DBUS_BUS_SESSION, &err);
  }
  d.error_free(&err);
  if (!conn) return PortalAnswer{PortalOutcome::NoPortal, {}};
  // libdbus by default ends the process when a connection from bus_get_private is lost; with this
  // off, losing the bus only ends the exchange.
  d.set_exit_on_disconnect(conn, false);
  // With no error argument this does not wait for the bus. Messages leave in order, so the rule
  // reaches the bus before the call that run sends.
  d.add_match(conn, "type='signal',interface='org.freedesktop.portal.Request',member='Response'",
              nullptr);
  PortalAnswer answer = PortalExchange(d, conn).run(bounds, cancel);
  d.connection_close(conn);
  d.connection_unref(conn);
  return answer;
}

}  // namespace velmora::app::window
