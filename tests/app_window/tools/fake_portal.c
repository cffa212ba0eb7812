/* A stand-in for the desktop portal's file chooser on a private session bus.
 * Owns org.freedesktop.portal.Desktop and serves OpenFile and Request.Close.
 *
 *   fake_portal LOG MODE [URI]
 *
 * MODE: answer  - replies with a handle, then sends Response 0 with URI
 *       cancel  - replies with a handle, then sends Response 1
 *       silent  - replies with a handle and answers only after 1.5 s
 *       noreply - replies with a handle and its Response only after 1.5 s
 * Every call is appended to LOG as a line ("OpenFile <filter names>",
 * "Close <path>"). Prints "ready" once it owns the name. Ends on SIGTERM. */
#include <dbus/dbus.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static const char* kHandle = "/org/freedesktop/portal/desktop/request/fake/t1";

static double now_s(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void log_line(const char* log, const char* a, const char* b) {
  FILE* f = fopen(log, "a");
  if (!f) return;
  fprintf(f, "%s %s\n", a, b);
  fclose(f);
}

/* The filter names of an OpenFile call, space-separated. */
static void filter_names(DBusMessage* m, char* out, size_t cap) {
  DBusMessageIter it, options, entry, variant, filters, filter;
  out[0] = 0;
  if (!dbus_message_iter_init(m, &it)) return;
  dbus_message_iter_next(&it); /* parent window */
  dbus_message_iter_next(&it); /* title */
  if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY) return;
  dbus_message_iter_recurse(&it, &options);
  for (; dbus_message_iter_get_arg_type(&options) == DBUS_TYPE_DICT_ENTRY;
       dbus_message_iter_next(&options)) {
    const char* key = NULL;
    dbus_message_iter_recurse(&options, &entry);
    dbus_message_iter_get_basic(&entry, &key);
    if (strcmp(key, "filters") != 0) continue;
    dbus_message_iter_next(&entry);
    dbus_message_iter_recurse(&entry, &variant);
    dbus_message_iter_recurse(&variant, &filters);
    for (; dbus_message_iter_get_arg_type(&filters) == DBUS_TYPE_STRUCT;
         dbus_message_iter_next(&filters)) {
      const char* name = NULL;
      dbus_message_iter_recurse(&filters, &filter);
      dbus_message_iter_get_basic(&filter, &name);
      if (out[0]) strncat(out, "|", cap - strlen(out) - 1);
      strncat(out, name, cap - strlen(out) - 1);
    }
  }
}

static void send_response(DBusConnection* c, dbus_uint32_t code, const char* uri) {
  DBusMessage* s = dbus_message_new_signal(kHandle, "org.freedesktop.portal.Request", "Response");
  DBusMessageIter it, results, entry, variant, uris;
  dbus_message_iter_init_append(s, &it);
  dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &code);
  dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &results);
  if (code == 0 && uri) {
    const char* key = "uris";
    dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, NULL, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &uris);
    dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &uri);
    dbus_message_iter_close_container(&variant, &uris);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&results, &entry);
  }
  dbus_message_iter_close_container(&it, &results);
  dbus_connection_send(c, s, NULL);
  dbus_message_unref(s);
  dbus_connection_flush(c);
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const char* log = argv[1];
  const char* mode = argv[2];
  const char* uri = argc > 3 ? argv[3] : "file:///chosen.csv";
  DBusError err;
  dbus_error_init(&err);
  DBusConnection* c = dbus_bus_get(DBUS_BUS_SESSION, &err);
  if (!c) return 3;
  if (dbus_bus_request_name(c, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                            &err) != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
    return 4;
  printf("ready\n");
  fflush(stdout);
  double respond_at = -1;   /* when the Response is due */
  DBusMessage* held = NULL; /* noreply: the call whose reply is held back */
  for (;;) {
    dbus_connection_read_write(c, 20);
    DBusMessage* m;
    while ((m = dbus_connection_pop_message(c)) != NULL) {
      if (dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "OpenFile")) {
        char names[256];
        filter_names(m, names, sizeof names);
        log_line(log, "OpenFile", names);
        int late = strcmp(mode, "silent") == 0 || strcmp(mode, "noreply") == 0;
        respond_at = now_s() + (late ? 1.5 : 0.05);
        if (strcmp(mode, "noreply") == 0) {
          held = m;
          dbus_message_ref(held);
        } else {
          DBusMessage* r = dbus_message_new_method_return(m);
          dbus_message_append_args(r, DBUS_TYPE_OBJECT_PATH, &kHandle, DBUS_TYPE_INVALID);
          dbus_connection_send(c, r, NULL);
          dbus_message_unref(r);
        }
      } else if (dbus_message_is_method_call(m, "org.freedesktop.portal.Request", "Close")) {
        log_line(log, "Close", dbus_message_get_path(m));
      }
      dbus_message_unref(m);
    }
    if (respond_at >= 0 && now_s() >= respond_at) {
      respond_at = -1;
      if (held) {
        DBusMessage* r = dbus_message_new_method_return(held);
        dbus_message_append_args(r, DBUS_TYPE_OBJECT_PATH, &kHandle, DBUS_TYPE_INVALID);
        dbus_connection_send(c, r, NULL);
        dbus_message_unref(r);
        dbus_message_unref(held);
        held = NULL;
      }
      send_response(c, strcmp(mode, "cancel") == 0 ? 1 : 0, uri);
      log_line(log, "Responded", mode);
    }
  }
}
