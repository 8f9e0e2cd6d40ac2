// scenario_schema.h - checks a scenario document against the fields its simulator knows.
//
// A schema has the shape of the scenarios it accepts:
//   an object lists the keys allowed, each with the schema of its value; the key "*" stands
//     for any other key (a map such as "faults" keyed by entry point);
//   an array of one element describes an array whose every element fits that element;
//   a string names the type of a value, alternatives joined by "|":
//     "uint32", "uint64"  a whole number in that range
//     "code"              a 32-bit result code, signed or written as unsigned
//     "bool"              true or false
//     "string"            any text
//     "hex"               bytes in hexadecimal, two digits each, blanks allowed
//     "mac"               six bytes: "02:00:5e:10:20:30", "02-00-5E-10-20-30", "02005e102030"
//                         or an array of six numbers 0 to 255
// A field absent from the document is always fine (every field has a default); null counts
// as absent. Used by ScenarioStore (scenario.h).
#ifndef ZORV_SIM_COMMON_SCENARIO_SCHEMA_H
#define ZORV_SIM_COMMON_SCENARIO_SCHEMA_H

#include <string>

#include <nlohmann/json.hpp>

namespace zorv::sim {

// ERROR_BAD_CONFIGURATION: what every entry point of a simulator answers while its scenario
// cannot be used.
constexpr long kScenarioFailureCode = 1610;

// Empty when the document fits the schema; else the first misfit, naming the field by its
// path: "adapters[0].net_dtect: unknown field (known: id, type, ...)",
// "wake.code: \"one\" is not a uint32".
std::string CheckScenario(const nlohmann::json& document, const nlohmann::json& schema);

}  // namespace zorv::sim

#endif
