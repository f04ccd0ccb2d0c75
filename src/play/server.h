// The table's HTTP and WebSocket server: the page and its script and
// styles from memory (no file is ever served), the state and the actions
// as plain HTTP for scripts, and a WebSocket per page that gets every
// change as it happens. One thread: Boost.Asio's io_context.
#pragma once
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "play/table.h"

namespace quarlo::play {

class Server {
 public:
  Server(boost::asio::io_context& ioc, Table& table);
  ~Server();
  // Listens on host:port (port 0: a free one). False with a message.
  bool listen(const std::string& host, int port, std::string& error);
  // The port listened on.
  int port() const;
  // Stops accepting and closes every connection.
  void stop();

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace quarlo::play
