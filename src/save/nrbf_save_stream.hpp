#pragma once
// The save record as one MS-NRBF stream: a "SaveData" class record with its arrays. Works on
// memory buffers so that the file code, fuzzing and benchmarks share it.
#include "save/save_data.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace bm {

// The library record's text: this game's module in assembly display-name form.
inline constexpr std::string_view kSaveLibraryName =
    "Brindlemoor, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// Replaces out with the stream for data. False (out empty) only when an array or text is too
// long for the format's 32-bit lengths.
bool WriteSaveStream(const SaveData& data, std::vector<uint8_t>& out);
// As above; empty on failure.
std::vector<uint8_t> WriteSaveStream(const SaveData& data);

// The record whose root is a class record named "SaveData". Members are matched by name in any
// order; a missing member takes the zero value of its type, an unknown one is skipped. Nothing
// for a damaged stream, another root, or a member whose value does not fit its type.
std::optional<SaveData> ReadSaveStream(std::span<const uint8_t> bytes);

// The two ways ReadSaveStream reads, apart for tests and fuzzing, which hold them to the same
// result. The single pass reads only the shape this game's writer produces (also .NET's for the
// same record) and gives nothing for any other; the general reader takes every stream.
std::optional<SaveData> ReadWriterShapedSaveStream(std::span<const uint8_t> bytes);
std::optional<SaveData> ReadSaveStreamGeneral(std::span<const uint8_t> bytes);

}  // namespace bm
