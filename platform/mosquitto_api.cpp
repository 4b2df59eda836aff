/*
 * Opens libmosquitto at run time and fills one table of function pointers for the whole process.
 * The first call binds the functions and initialises the library; later calls return the same
 * table, or the same failure with its stored text.
 */
#include "platform/mosquitto_api.h"

#include "engine/core/lazy_library.h"

namespace alefba {

const MosquittoApi* Mosquitto(std::string* error) {
  static LazyLibrary library({"libmosquitto.so.1"});
  static std::string missing;
  // The language runs this initialiser once, and concurrent first callers wait for it. A null
  // result is kept too, so a failed load is not tried again.
  static const MosquittoApi* api = []() -> const MosquittoApi* {
    // Static, because the pointer handed out must outlive this lambda.
    static MosquittoApi m;
    decltype(&mosquitto_lib_init) init = nullptr;
    bool ok = Bind(library, "mosquitto_lib_init", &init) &&
              Bind(library, "mosquitto_new", &m.new_client) &&
              Bind(library, "mosquitto_destroy", &m.destroy) &&
              Bind(library, "mosquitto_username_pw_set", &m.username_pw_set) &&
              Bind(library, "mosquitto_connect_callback_set", &m.connect_callback_set) &&
              Bind(library, "mosquitto_subscribe_callback_set", &m.subscribe_callback_set) &&
              Bind(library, "mosquitto_message_callback_set", &m.message_callback_set) &&
              Bind(library, "mosquitto_disconnect_callback_set", &m.disconnect_callback_set) &&
              Bind(library, "mosquitto_connect_async", &m.connect_async) &&
              Bind(library, "mosquitto_reconnect_async", &m.reconnect_async) &&
              Bind(library, "mosquitto_loop", &m.loop) &&
              Bind(library, "mosquitto_disconnect", &m.disconnect) &&
              Bind(library, "mosquitto_subscribe", &m.subscribe) &&
              Bind(library, "mosquitto_connack_string", &m.connack_string);
    if (!ok) {
      missing = library.Missing("libmosquitto");
      return nullptr;
    }
    // Once per process, before any client is made.
    if (int rc = init(); rc != MOSQ_ERR_SUCCESS) {
      missing = "libmosquitto could not start (error " + std::to_string(rc) + ")";
      return nullptr;
    }
    return &m;
  }();
  // On success `error` is left as it was, so callers should test the returned pointer, not the
  // text.
  if (!api && error) *error = missing;
  return api;
}

}  // namespace alefba
