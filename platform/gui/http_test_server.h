// Test support: a web server on 127.0.0.1 that answers every request with the response the
// test gave it and remembers the paths that were asked for. Tests of downloads use it, so that
// no test reaches the internet.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <string>
#include <vector>

class THttpTestServer : public QObject {
 public:
  THttpTestServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Serve(*socket); });
      }
    });
  }

  // "http://127.0.0.1:<port>/".
  std::string BaseURL() const {
    return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/";
  }

  // Every request from now on gets this status line and body, with a Content-Length header
  // unless WithLength is false (then the end of the connection ends the body).
  void Answer(int Status, const std::string& Reason, const QByteArray& Body, bool WithLength = true) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(Status);
    if (!Reason.empty()) head += " " + QByteArray::fromStdString(Reason);
    head += "\r\nContent-Type: application/rtf\r\nConnection: close\r\n";
    if (WithLength) head += "Content-Length: " + QByteArray::number(Body.size()) + "\r\n";
    response_ = head + "\r\n" + Body;
  }

  // The paths of the requests served so far.
  const std::vector<std::string>& Paths() const { return paths_; }

 private:
  void Serve(QTcpSocket& socket) {
    QByteArray& request = pending_[&socket];
    request += socket.readAll();
    if (!request.contains("\r\n\r\n")) return;
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    paths_.push_back(words.size() > 1 ? words[1].toStdString() : std::string());
    pending_.erase(&socket);
    socket.write(response_);
    socket.disconnectFromHost();
  }

  QTcpServer server_;
  QByteArray response_ = "HTTP/1.1 500 Nothing Set\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  std::map<QTcpSocket*, QByteArray> pending_;  // requests not yet read whole
  std::vector<std::string> paths_;
};
