#pragma once
// Ports for the tests that host sessions on loopback. They are taken below the kernel's ephemeral
// range (32768 and up on Linux), from which every client socket on the machine draws its port: a test
// whose host port lay inside it could find the port taken by a joiner of another test, or of another
// test program running beside it, and its host would fail to start. The process id spreads the tests
// that run side by side; the salt keeps the several sessions of one test apart.

#include <cstdint>

namespace testPort
{
constexpr uint32_t FIRST = 20000;
constexpr uint32_t COUNT = 12000;

inline uint16_t Of(uint32_t pid, uint32_t salt = 0)
{
    return static_cast<uint16_t>(FIRST + (pid + salt) % COUNT);
}
} // namespace testPort
