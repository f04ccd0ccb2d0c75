// The HTTP and WebSocket server of the programs' pages: the pages and their
// scripts and styles from memory (no file is ever served), a state and the
// actions as plain HTTP for scripts, and a WebSocket per page that gets
// every change as it happens. One thread: Boost.Asio's io_context, which
// runs every handler here and every call of the site's.
#pragma once
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>

#include "web/messages.h"

namespace quarlo::web {

// The answer to an action: HTTP's status and a reason for a refusal.
struct Answer {
  int status = 200;
  std::string reason;  // empty when done
  bool ok() const { return reason.empty(); }
};

// Something to GET: a page, a script, a file to download.
struct Resource {
  std::string type;        // Content-Type
  std::string body;
  std::string attachment;  // a file name to save it under, or empty
  bool page = false;       // markup: it gets the content security policy
};

// What one server serves.
class Site {
 public:
  virtual ~Site() = default;
  // The Server header of every answer.
  virtual const char* name() const = 0;
  // GET /api/state, and the first message of every WebSocket.
  virtual std::string state() const = 0;
  // The resource at a path other than /api/state; false when there is none.
  virtual bool resource(const std::string& path, Resource& out) const = 0;
  // The reason every action is refused (a page only to watch), or nullptr.
  virtual const char* read_only() const { return nullptr; }
  // POST takes /api/NAME for these names.
  virtual bool is_action(const std::string& name) const = 0;
  virtual bool token_ok(const std::string& token) const = 0;
  // One action from a page or a script: fields of its JSON object, "type"
  // naming it. seated: the sender showed a seat's token.
  virtual Answer act(const Fields& fields, bool seated) = 0;
};

class Server {
 public:
  Server(boost::asio::io_context& ioc, Site& site);
  ~Server();
  // Listens on host:port (port 0: a free one). False with a message. The
  // sockets are closed on exec: no engine started later holds one.
  bool listen(const std::string& host, int port, std::string& error);
  // The port listened on.
  int port() const;
  // The socket listened on, for a process forked after listen() to close.
  int native_handle();
  // Sends text to every page. A message with a key stands for an older one
  // of the same key that still waits to be sent. A page that has read
  // nothing for a while, or has too much waiting, is dropped.
  void publish(const std::string& text, const std::string& key);
  // Stops accepting and closes every connection.
  void stop();

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace quarlo::web
