# Writes the C++ header for one contract list. Run at build time:
#   cmake -DKIND=permissions|error-codes|hub -DINPUT=<json> -DOUTPUT=<header> -P generate_cpp.cmake
# A malformed list fails the build here, with the file and the entry named, rather than
# leaving one side of the contract disagreeing with the other at run time.

cmake_minimum_required(VERSION 3.25)

file(READ "${INPUT}" json)

# Reads the array `member` of the document into `out_var`, checking each entry against `pattern`
# and refusing repeats.
function(read_names member pattern out_var)
  string(JSON count ERROR_VARIABLE error LENGTH "${json}" ${member})
  if(error)
    message(FATAL_ERROR "${INPUT}: no list \"${member}\" (${error})")
  endif()
  set(names "")
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON name GET "${json}" ${member} ${index})
    if(NOT name MATCHES "${pattern}")
      message(FATAL_ERROR "${INPUT}: \"${name}\" in \"${member}\" does not match ${pattern}")
    endif()
    if(name IN_LIST names)
      message(FATAL_ERROR "${INPUT}: \"${name}\" appears twice in \"${member}\"")
    endif()
    list(APPEND names "${name}")
  endforeach()
  set(${out_var} "${names}" PARENT_SCOPE)
endfunction()

# `inline constexpr std::array<std::string_view, N> <array_name> = {...};`
function(string_array names array_name out_var)
  list(LENGTH names count)
  set(text "inline constexpr std::array<std::string_view, ${count}> ${array_name} = {\n")
  foreach(name IN LISTS names)
    string(APPEND text "    \"${name}\",\n")
  endforeach()
  string(APPEND text "};\n")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# One named constant per entry, so a misspelt name fails to compile.
function(named_constants names out_var)
  set(text "")
  foreach(name IN LISTS names)
    string(APPEND text "inline constexpr char ${name}[] = \"${name}\";\n")
  endforeach()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

cmake_path(GET INPUT FILENAME source_name)
set(body "")
if(KIND STREQUAL "permissions")
  read_names(permissions "^[A-Z][A-Za-z0-9]*$" names)
  string_array("${names}" kPermissionNames names_array)
  list(JOIN names ",\n  " enumerators)
  set(body "// The catalogue in its fixed order; an enumerator's value is its position.\n${names_array}\nenum class Permission : unsigned {\n  ${enumerators},\n};\n")
elseif(KIND STREQUAL "error-codes")
  read_names(codes "^[a-z]+\\.[a-z0-9_]+$" names)
  string_array("${names}" kErrorCodes codes_array)
  set(body "// Every code the service may answer with.\n${codes_array}")
elseif(KIND STREQUAL "hub")
  read_names(events "^[A-Z][A-Za-z0-9]*$" events)
  read_names(methods "^[A-Z][A-Za-z0-9]*$" methods)
  string_array("${events}" kHubEvents events_array)
  string_array("${methods}" kHubMethods methods_array)
  named_constants("${events}" event_constants)
  named_constants("${methods}" method_constants)
  set(body "// Events the service pushes to clients.\n${events_array}\nnamespace hub_event {\n${event_constants}}  // namespace hub_event\n\n// Methods clients invoke on the service.\n${methods_array}\nnamespace hub_method {\n${method_constants}}  // namespace hub_method\n")
else()
  message(FATAL_ERROR "unknown contract kind '${KIND}'")
endif()

set(header "// Generated from contract/${source_name} by contract/generate_cpp.cmake; edit the JSON file.\n#pragma once\n\n#include <array>\n#include <string_view>\n\nnamespace quorvel::contract {\n\n${body}\n}  // namespace quorvel::contract\n")

# Rewriting an unchanged header would rebuild everything that includes it.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL header)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${header}")
