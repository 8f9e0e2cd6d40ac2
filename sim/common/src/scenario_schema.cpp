// scenario_schema.cpp - checking a scenario document against its simulator's schema.
#include "sim_common/scenario_schema.h"

#include <cctype>
#include <cstdint>

namespace zorv::sim {
namespace {

using Json = nlohmann::json;

// Walks a document and its schema side by side and returns the first misfit as a message, or an
// empty string when all fits. A schema node is a string of type names split by '|', an array whose
// first element describes every item, or an object of known keys in which "*" stands for any other
// key. Check recurses through arrays and objects, extending the path it reports, and passes single
// values to FitsTypes. InRange compares integers without mixing signed and unsigned values.
bool InRange(const Json& value, int64_t low, uint64_t high) {
    // Parsed non-negative integers are stored unsigned and may exceed int64_t. The low bound needs
    // no test here because no caller passes one above 0.
    if (value.is_number_unsigned()) return value.get<uint64_t>() <= high;
    if (value.is_number_integer()) {
        int64_t number = value.get<int64_t>();
        // The sign is tested before the cast, since -1 would turn into the largest uint64_t and
        // fail the upper bound.
        return number >= low && (number < 0 || static_cast<uint64_t>(number) <= high);
    }
    return false;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hex digits in pairs, blanks between pairs allowed; returns the number of bytes or -1.
int HexBytes(const std::string& text) {
    int digits = 0;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            // A blank may not split a byte: "0a 1b" counts as 2 bytes, while "0 a1b" is refused.
            if (digits % 2 != 0) return -1;
            continue;
        }
        if (HexValue(c) < 0) return -1;
        ++digits;
    }
    // Empty text gives 0 bytes, not -1, so it passes as "hex".
    return digits % 2 == 0 ? digits / 2 : -1;
}

// Accepts an array of six numbers from 0 to 255, 12 hex digits in a row, or six pairs joined by
// one kind of separator, ':' or '-'.
bool IsMac(const Json& value) {
    if (value.is_array()) {
        if (value.size() != 6) return false;
        for (const Json& byte : value)
            if (!InRange(byte, 0, 255)) return false;
        return true;
    }
    if (!value.is_string()) return false;
    const std::string text = value.get<std::string>();
    // A blank among the 12 characters leaves fewer than 12 digits, so asking for 6 bytes also
    // rules out blanks.
    if (text.size() == 12) return HexBytes(text) == 6;
    // Six pairs and five separators make 17 characters. The length is tested first, so that
    // text[2] exists.
    if (text.size() != 17 || (text[2] != ':' && text[2] != '-')) return false;
    for (int i = 0; i < 6; ++i) {
        if (HexValue(text[i * 3]) < 0 || HexValue(text[i * 3 + 1]) < 0) return false;
        // The last pair, at positions 15 and 16, has no separator after it.
        if (i < 5 && text[i * 3 + 2] != text[2]) return false;
    }
    return true;
}

bool FitsType(const Json& value, const std::string& type) {
    if (type == "uint32") return InRange(value, 0, 0xFFFFFFFFull);
    if (type == "uint64") return InRange(value, 0, UINT64_MAX);
    // Spans both spellings of a 32-bit code: -2147221503 and 2147745793 are the same bits and both
    // fit.
    if (type == "code") return InRange(value, INT32_MIN, 0xFFFFFFFFull);
    if (type == "bool") return value.is_boolean();
    if (type == "string") return value.is_string();
    if (type == "hex") return value.is_string() && HexBytes(value.get<std::string>()) >= 0;
    if (type == "mac") return IsMac(value);
    // A type name not listed above fits no value, so a misspelled schema shows up as a refused
    // scenario.
    return false;
}

bool FitsTypes(const Json& value, const std::string& types) {
    std::size_t start = 0;
    // For "uint32|string" the pieces start at 0 and 7; after the last one start becomes 14, past
    // the length of 13, and the loop ends.
    while (start <= types.size()) {
        std::size_t end = types.find('|', start);
        if (end == std::string::npos) end = types.size();
        if (FitsType(value, types.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

std::string Describe(const Json& value) {
    std::string text = value.dump();
    // 37 characters and three dots keep the quoted value within 40.
    return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

std::string Join(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

std::string KnownKeys(const Json& schema) {
    std::string keys;
    for (auto it = schema.begin(); it != schema.end(); ++it)
        if (it.key() != "*") keys += (keys.empty() ? "" : ", ") + it.key();
    return keys;
}

std::string Check(const Json& value, const Json& schema, const std::string& path) {
    const std::string where = path.empty() ? "the scenario" : path;
    // Null is accepted at every level, whatever type the schema asks for, so code that reads the
    // scenario must cope with it.
    if (value.is_null()) return std::string();
    if (schema.is_string()) {
        const std::string types = schema.get<std::string>();
        if (FitsTypes(value, types)) return std::string();
        return where + ": " + Describe(value) + " is not a " + types;
    }
    if (schema.is_array()) {
        if (!value.is_array()) return where + ": " + Describe(value) + " is not an array";
        for (std::size_t i = 0; i < value.size(); ++i) {
            std::string misfit = Check(value[i], schema[0], path + "[" + std::to_string(i) + "]");
            if (!misfit.empty()) return misfit;
        }
        return std::string();
    }
    if (!value.is_object()) return where + ": " + Describe(value) + " is not an object";
    for (auto it = value.begin(); it != value.end(); ++it) {
        auto field = schema.find(it.key());
        // An exact key wins over "*", so a named field keeps its own rule in an object that also
        // allows free names.
        if (field == schema.end()) field = schema.find("*");
        if (field == schema.end())
            return Join(path, it.key()) + ": unknown field (known: " + KnownKeys(schema) + ")";
        std::string misfit = Check(it.value(), *field, Join(path, it.key()));
        if (!misfit.empty()) return misfit;
    }
    return std::string();
}

}  // namespace

std::string CheckScenario(const Json& document, const Json& schema) { return Check(document, schema, ""); }

}  // namespace zorv::sim
