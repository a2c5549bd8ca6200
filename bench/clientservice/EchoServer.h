#pragma once
// The reference: a minimal single-threaded epoll server that sends back what it reads.
// Prints "port N", then serves until its stdin ends.
int RunEchoServer();
