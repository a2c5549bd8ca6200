#pragma once
// The listening side of the reference servers: a non-blocking socket on 127.0.0.1.
int ListenOnLoopback();
int PortOf(int listener);
void NonBlocking(int fd);
// An epoll set watching the listener and the commands on stdin; prints "port N" for the
// benchmark, which waits for that line.
int WatchListenerAndCommands(int listener);
