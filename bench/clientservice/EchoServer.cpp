#include "EchoServer.h"

#include "Loopback.h"

#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

int RunEchoServer()
{
    const int listener = ListenOnLoopback();
    if (listener < 0)
        return 1;
    const int ep = WatchListenerAndCommands(listener);

    epoll_event events[256];
    char buffer[65536];
    for (;;) {
        const int n = epoll_wait(ep, events, 256, 1000);
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            if (fd == 0) {
                if (read(0, buffer, sizeof buffer) <= 0)
                    return 0;
                std::printf("ok\n");
                std::fflush(stdout);
            } else if (fd == listener) {
                int client;
                while ((client = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0) {
                    const int one = 1;
                    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    epoll_event add {};
                    add.events = EPOLLIN;
                    add.data.fd = client;
                    epoll_ctl(ep, EPOLL_CTL_ADD, client, &add);
                }
            } else {
                const ssize_t got = read(fd, buffer, sizeof buffer);
                if (got <= 0 || write(fd, buffer, size_t(got)) != got)
                    close(fd);
            }
        }
    }
}
