// Environment blocks for tests: a byte array of the test's own, attached so
// that the block editor's peek and poke act on it.
#pragma once

#include <cstdint>

#include "dos/dos.h"
#include "dos/host/host_test_hooks.h"

// The record that selects bytes[0 .. size) as a located block. The array must
// outlive every use of the record. Defined here rather than in a source file
// of its own because the unit-test build compiles only the *_test.cpp files.
inline parent_environment attach_test_block(uint8_t* bytes, uint16_t size)
{
    return host_env_attach_image(bytes, size);
}
