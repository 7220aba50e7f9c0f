#pragma once

#include <curl/curl.h>
#include <sys/socket.h>

namespace caisse::framework {

// libcurl's sockets, close-on-exec like every descriptor of the host: a
// restart or a helper process started during a transfer must not inherit one.
// Set as CURLOPT_OPENSOCKETFUNCTION.
inline curl_socket_t open_close_on_exec_socket(void*, curlsocktype, curl_sockaddr* address) {
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

}  // namespace caisse::framework
