#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace tavelin::fuzz {

// The fuzzer's bytes as a QByteArray that does not own them.
inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A broken promise of the code under test: abort, so that the fuzzer keeps
// the input.
inline void require(bool holds)
{
    if (!holds) __builtin_trap();
}

} // namespace tavelin::fuzz
