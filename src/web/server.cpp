/*
 * Serves a Site over HTTP and WebSocket on one io_context. The accept loop gives each connection
 * to an HttpSession, which reads a request, has it answered and reads the next, or hands its
 * socket to a WsSession when the request is an upgrade to /ws. Actions from both ways end in the
 * site's act(), and publish() queues a text on every connected page. Sessions are kept alive by
 * their pending handlers, while the server holds weak pointers for publishing and stopping. The
 * lists, the queues and the site are used without locks, so everything has to run on the one
 * thread of the io_context.
 */
#include "web/server.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "util/json.h"

namespace quarlo::web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

namespace {

// Set at the start of each HTTP read and not renewed for the answer: the wait for a request, its
// reading and the writing of its answer share these 30 seconds.
constexpr auto READ_TIMEOUT = std::chrono::seconds(30);
constexpr size_t HEADER_LIMIT = 8192;
// A page that reads nothing is let go rather than kept in memory: messages
// with a key stand for the older ones of that key, and past this many
// waiting, or a write that has not gone out for this long, it is dropped.
constexpr size_t MAX_QUEUED = 64;
constexpr auto WRITE_STALL = std::chrono::seconds(10);
// 16 * 4096 = 65536 bytes. A WebSocket message between the two limits is still read whole, so that
// read_message() can refuse it with a reason.
constexpr size_t STREAM_LIMIT = 16 * MAX_MESSAGE;

// The path of a request target and one parameter of its query.
std::string path_of(beast::string_view target) {
  // Without a "?" find gives npos, and substr then takes the whole target.
  const std::string t(target);
  return t.substr(0, t.find('?'));
}

// Walks the parts between "&": in "/ws?a=1&token=x" it passes "a=1" and returns "x" for "token".
// The first match wins, percent escapes are not decoded, and a missing parameter looks the same as
// an empty one.
std::string query_value(beast::string_view target, const std::string& key) {
  const std::string t(target);
  const size_t q = t.find('?');
  if (q == std::string::npos) return "";
  size_t i = q + 1;
  while (i <= t.size()) {
    size_t amp = t.find('&', i);
    if (amp == std::string::npos) amp = t.size();
    const std::string part = t.substr(i, amp - i);
    if (part.rfind(key + "=", 0) == 0) return part.substr(key.size() + 1);
    // When no "&" was left, amp is the size, so i ends one past it and the loop stops.
    i = amp + 1;
  }
  return "";
}

std::string error_json(const std::string& reason) { return "{\"error\":" + util::json_string(reason) + "}"; }

// Version and keep-alive follow the request, so the client's wish about the connection is echoed
// in the answer.
Response make_response(const Request& req, http::status status, const std::string& type, std::string body,
                       const char* server = "") {
  Response res{status, req.version()};
  if (*server) res.set(http::field::server, server);
  res.set(http::field::content_type, type);
  res.set(http::field::cache_control, "no-store");
  res.set("X-Content-Type-Options", "nosniff");
  res.keep_alive(req.keep_alive());
  res.body() = std::move(body);
  // Sets Content-Length from the body, so it has to come after the body is in place.
  res.prepare_payload();
  return res;
}

class WsSession;

}  // namespace

// The state shared by all the sessions. It is held by shared_ptr because the pending accept
// handler needs it too. ioc and site are only referred to and must outlive it.
struct Server::Impl : std::enable_shared_from_this<Server::Impl> {
  asio::io_context& ioc;
  Site& site;
  tcp::acceptor acceptor;
  // Pages whose handshake is done. The pointers are weak, so a session ends with its last handler;
  // publish() clears out the dead entries.
  std::vector<std::weak_ptr<WsSession>> pages;
  // The streams of the HTTP sessions, kept so that stop() can close a connection that is merely
  // waiting for its next request.
  std::vector<std::weak_ptr<beast::tcp_stream>> streams;
  bool stopped = false;

  Impl(asio::io_context& c, Site& s) : ioc(c), site(s), acceptor(c) {}
  void accept();
  void publish(const std::string& text, const std::string& key);
  Response reply(const Request& req, http::status status, const std::string& type, std::string body) const {
    return make_response(req, status, type, std::move(body), site.name());
  }
  Response handle(const Request& req);
  Response act(const Request& req, const std::string& type);
};

namespace {

// One page's WebSocket. After the handshake there is one read pending and at most one write, as
// Beast allows no two writes at once; queue_ holds what has to wait. The handlers own the session,
// so it is freed once the last of them has returned.
class WsSession : public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(tcp::socket&& socket, Server::Impl& server, bool seated)
      : ws_(std::move(socket)), server_(server), seated_(seated) {}

  void run(Request req) {
    // Beast's suggested settings for a server: time limits for the handshake and for silence, with
    // pings to keep a quiet page connected.
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    // Messages a little too long are refused with the reason and the page
    // stays connected; far longer ones end the connection.
    ws_.read_message_max(STREAM_LIMIT);
    ws_.async_accept(req, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return;
      // Joining the list and queueing the state happen in one handler, so no publish() can come
      // between them: the page gets the full state first and every later change after it.
      self->server_.pages.push_back(self);
      self->send(self->server_.site.state(), "");
      self->read();
    });
  }

  // key: what the message is the newest of ("" for none).
  void send(std::string text, const std::string& key) {
    if (closed_) return;
    // The stall is noticed only when there is something new to send; no timer watches it. With a
    // write begun 11 seconds ago and still at the front, the page is dropped here.
    if (!queue_.empty() && std::chrono::steady_clock::now() - write_started_ > WRITE_STALL) {
      close();
      return;
    }
    if (!key.empty())
      for (size_t k = 1; k < queue_.size(); ++k)
        if (queue_[k].second == key) {
          queue_[k].first = std::move(text);
          return;
        }
    // The text being written counts too: with 64 in the queue, one more that replaces none drops
    // the page.
    if (queue_.size() >= MAX_QUEUED) {
      close();
      return;
    }
    queue_.emplace_back(std::move(text), key);
    // A size of 1 means that nothing was being written. Otherwise the handler of the running write
    // goes on to this text.
    if (queue_.size() == 1) write();
  }

  // Cuts the connection without a WebSocket closing handshake. Pending operations then end with an
  // error, and their handlers let go of the session. The queue is left alone, since a write may
  // still refer to its front.
  void close() {
    closed_ = true;
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

 private:
  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return;  // closed, or a message past even the stream's limit
      // The text is copied out before the buffer is emptied for the next message.
      const std::string text = beast::buffers_to_string(self->buffer_.data());
      self->buffer_.consume(self->buffer_.size());
      // Answered before the next read starts, so answers are queued in the order of the messages,
      // and got_text() in answer() still speaks of this one.
      self->answer(text);
      self->read();
    });
  }

  // Checks in order: a text frame, readable JSON, a site that takes actions, and then the site's
  // own judgement. The page is told the reason but not the status.
  void answer(const std::string& text) {
    Fields fields;
    std::string why;
    Answer a;
    if (!ws_.got_text())
      a = {400, "messages are JSON text"};
    else if (!read_message(text, fields, why))
      a = {400, why};
    else if (const char* no = server_.site.read_only())
      a = {403, no};
    else
      a = server_.site.act(fields, seated_);
    // Looked up after a refusal too, as read_message() keeps the pairs before the fault:
    // {"type":"move","n":1} is refused with "of" set to "move".
    const auto type = fields.find("type");
    const std::string what = type == fields.end() ? "" : type->second;
    send(a.ok() ? "{\"type\":\"ok\",\"of\":" + util::json_string(what) + "}"
                : "{\"type\":\"error\",\"of\":" + util::json_string(what) + ",\"reason\":" +
                      util::json_string(a.reason) + "}",
         "");
  }

  void write() {
    ws_.text(true);
    write_started_ = std::chrono::steady_clock::now();
    // Async_write refers to the front text without copying it, so it stays in the queue until the
    // handler runs. Adding at the back of a deque does not move the elements already there.
    ws_.async_write(asio::buffer(queue_.front().first), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return;
      self->queue_.pop_front();
      if (!self->queue_.empty()) self->write();
    });
  }

  websocket::stream<beast::tcp_stream> ws_;
  Server::Impl& server_;
  // Settled by the token at the upgrade and kept for the life of the connection; later messages
  // are not asked for a token.
  bool seated_;
  bool closed_ = false;
  beast::flat_buffer buffer_;
  std::deque<std::pair<std::string, std::string>> queue_;  // the front one is being written
  std::chrono::steady_clock::time_point write_started_;
};

// One HTTP connection, handling one request at a time: the next read starts only when the answer
// has been written.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket&& socket, Server::Impl& server)
      : stream_(std::make_shared<beast::tcp_stream>(std::move(socket))), server_(server) {}

  void run() {
    server_.streams.push_back(stream_);
    read();
  }

 private:
  void read() {
    // A Beast parser reads a single message, so each request gets a new one. buffer_ is kept, as
    // it may already hold the start of the next request.
    parser_.emplace();
    parser_->header_limit(HEADER_LIMIT);
    parser_->body_limit(MAX_MESSAGE);
    stream_->expires_after(READ_TIMEOUT);
    http::async_read(*stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
      self->on_read(ec);
    });
  }

  void on_read(beast::error_code ec) {
    // Nobody is left to answer, or the server is stopping: close without a word.
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
        server_.stopped) {
      close();
      return;
    }
    if (ec) {
      // A request that cannot be read is answered once, and the
      // connection ends: what follows it cannot be told apart.
      const bool big = ec == http::error::body_limit || ec == http::error::header_limit ||
                       ec == http::error::buffer_overflow;
      // No request came out of the parser, so an empty one stands in to give the answer its
      // version, HTTP/1.1, and to announce the close.
      Request blank;
      blank.version(11);
      blank.keep_alive(false);
      write(server_.reply(blank, big ? http::status::payload_too_large : http::status::bad_request,
                          "application/json",
                          error_json(big ? "the request is larger than " + std::to_string(MAX_MESSAGE) +
                                               " bytes of body or " + std::to_string(HEADER_LIMIT) + " of header"
                                         : "malformed request: " + ec.message())),
            true);
      return;
    }
    Request req = parser_->release();
    if (websocket::is_upgrade(req)) {
      upgrade(std::move(req));
      return;
    }
    write(server_.handle(req), !req.keep_alive());
  }

  // Without a token the page is let in as a watcher, not seated. A wrong token is refused outright
  // instead of being taken for a watcher's.
  void upgrade(Request req) {
    const std::string token = query_value(req.target(), "token");
    if (path_of(req.target()) != "/ws") {
      write(server_.reply(req, http::status::not_found, "application/json", error_json("no WebSocket here; use /ws")),
            true);
      return;
    }
    if (!token.empty() && !server_.site.token_ok(token)) {
      write(server_.reply(req, http::status::forbidden, "application/json", error_json("wrong token")), true);
      return;
    }
    stream_->expires_never();
    // The socket moves to the new session, which sets its own timeouts. This HttpSession starts no
    // further operation and ends when its handler returns.
    std::make_shared<WsSession>(stream_->release_socket(), server_, !token.empty())->run(std::move(req));
  }

  void write(Response res, bool close_after) {
    // The response has to live until the write is done, so the handler shares its ownership.
    auto held = std::make_shared<Response>(std::move(res));
    http::async_write(*stream_, *held, [self = shared_from_this(), held, close_after](beast::error_code ec, size_t) {
      if (ec || close_after) {
        self->close();
        return;
      }
      self->read();
    });
  }

  void close() {
    beast::error_code ignored;
    stream_->socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_->close();
  }

  std::shared_ptr<beast::tcp_stream> stream_;
  Server::Impl& server_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
};

}  // namespace

// Waits until the listening socket is readable, takes one connection and waits again; if more are
// queued, the next wait ends at once. A failed accept4 just leads to the next wait.
void Server::Impl::accept() {
  // accept4 rather than Asio's accept: the socket is closed on exec from
  // its first moment, whatever another thread starts meanwhile.
  acceptor.async_wait(tcp::acceptor::wait_read, [self = shared_from_this()](beast::error_code ec) {
    // Closing the acceptor in stop() wakes this handler with an error. Returning here ends the
    // loop and drops its hold on the Impl.
    if (self->stopped) return;
    if (!ec) {
      const int fd = ::accept4(self->acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0) {
        tcp::socket socket(asio::make_strand(self->ioc));
        beast::error_code bad;
        // The protocol, IPv4 or IPv6, is taken from the listening socket. If assign fails, the
        // socket object does not own fd, so it is closed by hand.
        socket.assign(self->acceptor.local_endpoint(bad).protocol(), fd, bad);
        if (bad) {
          ::close(fd);
        } else {
          // States go out as they come, often two close together (a move
          // and the answer): no waiting for the first one's
          // acknowledgement.
          beast::error_code ignored;
          socket.set_option(tcp::no_delay(true), ignored);
          std::make_shared<HttpSession>(std::move(socket), *self)->run();
        }
      }
    }
    self->accept();
  });
}

// Sends to the pages still alive and rebuilds both lists without the ended sessions, so the lists
// are cleaned only as often as something is published.
void Server::Impl::publish(const std::string& text, const std::string& key) {
  std::vector<std::weak_ptr<WsSession>> alive;
  for (auto& w : pages)
    if (auto p = w.lock()) {
      p->send(text, key);
      alive.push_back(p);
    }
  pages.swap(alive);
  std::vector<std::weak_ptr<beast::tcp_stream>> open;
  for (auto& s : streams)
    if (!s.expired()) open.push_back(s);
  streams.swap(open);
}

// An action by POST. The site's read-only reason comes before the token checks, so a sender
// without a token learns it too. Unlike a WebSocket, each request has to bring its token.
Response Server::Impl::act(const Request& req, const std::string& type) {
  Fields fields;
  std::string why;
  if (!read_message(req.body(), fields, why))
    return reply(req, http::status::bad_request, "application/json", error_json(why));
  if (const char* no = site.read_only()) return reply(req, http::status::forbidden, "application/json", error_json(no));
  if (fields.count("type") && fields["type"] != type)
    return reply(req, http::status::bad_request, "application/json",
                 error_json("\"type\" is " + type + " at this address"));
  // The address names the action, so "type" may be left out of the body; the site finds it filled
  // in either way.
  fields["type"] = type;
  const auto token = fields.find("token");
  if (token == fields.end())
    return reply(req, http::status::forbidden, "application/json", error_json("a seat's token is needed"));
  if (!site.token_ok(token->second))
    return reply(req, http::status::forbidden, "application/json", error_json("wrong token"));
  const Answer a = site.act(fields, true);
  if (!a.ok()) return reply(req, static_cast<http::status>(a.status), "application/json", error_json(a.reason));
  return reply(req, http::status::ok, "application/json", "{\"ok\":true}");
}

Response Server::Impl::handle(const Request& req) {
  const std::string path = path_of(req.target());
  if (req.method() == http::verb::get || req.method() == http::verb::head) {
    Response res;
    Resource r;
    // The state has this path to itself: the site's resource() is not asked for it.
    if (path == "/api/state") {
      res = reply(req, http::status::ok, "application/json", site.state());
    } else if (site.resource(path, r)) {
      res = reply(req, http::status::ok, r.type, std::move(r.body));
      if (r.page)
        res.set("Content-Security-Policy",
                "default-src 'self'; connect-src 'self'; img-src 'self' data:; object-src 'none'; "
                "frame-ancestors 'none'");
      if (!r.attachment.empty())
        res.set(http::field::content_disposition, "attachment; filename=\"" + r.attachment + "\"");
    } else {
      return reply(req, http::status::not_found, "application/json", error_json("not found: " + path));
    }
    if (req.method() == http::verb::head) {
      res.body().clear();
      res.prepare_payload();
    }
    return res;
  }
  if (req.method() == http::verb::post) {
    // "/api/" has 5 characters, so "/api/move" gives "move"; other paths give an empty name and
    // end as not found.
    const std::string name = path.rfind("/api/", 0) == 0 ? path.substr(5) : "";
    // On a read-only site any name goes on to act(), so that the answer is the site's reason and
    // not "not found".
    if (!name.empty() && (site.read_only() || site.is_action(name))) return act(req, name);
    return reply(req, http::status::not_found, "application/json", error_json("not found: " + path));
  }
  Response res = reply(req, http::status::method_not_allowed, "application/json", error_json("only GET, HEAD and POST"));
  // HTTP requires a 405 answer to list the methods that are allowed.
  res.set(http::field::allow, "GET, HEAD, POST");
  return res;
}

Server::Server(asio::io_context& ioc, Site& site) : impl_(std::make_shared<Impl>(ioc, site)) {}

Server::~Server() { stop(); }

// host must be an IP address as text; names are not looked up. Each step runs only if those before
// it succeeded, so ec still holds the first failure when the message is made.
bool Server::listen(const std::string& host, int port, std::string& error) {
  beast::error_code ec;
  const auto address = asio::ip::make_address(host, ec);
  if (ec) {
    error = "no IP address: " + host;
    return false;
  }
  const tcp::endpoint at(address, static_cast<unsigned short>(port));
  impl_->acceptor.open(at.protocol(), ec);
  if (!ec && fcntl(impl_->acceptor.native_handle(), F_SETFD, FD_CLOEXEC) != 0)
    ec = beast::error_code(errno, boost::system::system_category());
  // Has to come before bind: it lets a restarted server take the port while old connections on it
  // are still winding down.
  if (!ec) impl_->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) impl_->acceptor.bind(at, ec);
  if (!ec) impl_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  // With this, accept4 returns at once instead of blocking the only thread if a connection has
  // gone between the wait and the accept.
  if (!ec) impl_->acceptor.non_blocking(true, ec);
  if (ec) {
    error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message();
    return false;
  }
  impl_->accept();
  return true;
}

// Asks the socket itself, so after listen() with port 0 it gives the port the system chose. It
// throws when the acceptor is not open.
int Server::port() const { return impl_->acceptor.local_endpoint().port(); }

int Server::native_handle() { return impl_->acceptor.native_handle(); }

void Server::publish(const std::string& text, const std::string& key) { impl_->publish(text, key); }

// May be called again, as the destructor does. stopped is set first, so handlers that run later
// see it. Closing only ends the pending operations with an error; their handlers still have to be
// run by the io_context.
void Server::stop() {
  if (impl_->stopped) return;
  impl_->stopped = true;
  beast::error_code ignored;
  impl_->acceptor.close(ignored);
  for (auto& w : impl_->pages)
    if (auto p = w.lock()) p->close();
  for (auto& s : impl_->streams)
    if (auto p = s.lock()) p->close();
}

}  // namespace quarlo::web
