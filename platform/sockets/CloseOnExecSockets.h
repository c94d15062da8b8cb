// Asio's TCP sockets opened and accepted close-on-exec, which Asio does not ask for by itself: a program the process
// starts (a browser, a script's command) would otherwise keep them, and a listening port with them.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

namespace platform {

// Opens the closed acceptor or socket for the protocol.
void openCloseOnExec(boost::asio::ip::tcp::acceptor& acceptor, const boost::asio::ip::tcp& protocol,
                     boost::system::error_code& error);
void openCloseOnExec(boost::asio::ip::tcp::socket& socket, const boost::asio::ip::tcp& protocol,
                     boost::system::error_code& error);

// Takes the next connection waiting on the listening acceptor into the closed `peer` (a blocking socket, as Asio's own
// accepts give): false, with no error, when none waits (it went away, or was never there). An acceptor in
// non-blocking mode (native_non_blocking) does not wait for one.
bool acceptCloseOnExec(boost::asio::ip::tcp::acceptor& acceptor, boost::asio::ip::tcp::socket& peer,
                       boost::system::error_code& error);

// Marks a socket that Asio opened itself (a connect that tries several addresses opens one for each).
void keepFromChildren(boost::asio::ip::tcp::socket& socket, boost::system::error_code& error);

}
