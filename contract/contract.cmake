# The lists and limits the service and the interface must agree on, as C++ headers generated at build time.
# quorvel_contract_headers(<out_var>) adds the rules and returns the headers; a target that lists
# them among its sources gets them (re)written before it compiles, and includes them as
# "contract/<name>.hpp" from `QUORVEL_CONTRACT_INCLUDE_DIR`.
set(QUORVEL_CONTRACT_DIR "${CMAKE_CURRENT_LIST_DIR}")
set(QUORVEL_CONTRACT_INCLUDE_DIR "${CMAKE_BINARY_DIR}/generated/contract-include")

function(quorvel_contract_headers out_var)
  set(headers "")
  foreach(entry "permissions:permissions" "error-codes:error_codes" "hub:hub_names" "limits:limits")
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 kind)
    list(GET parts 1 header_name)
    set(input "${QUORVEL_CONTRACT_DIR}/${kind}.json")
    set(output "${QUORVEL_CONTRACT_INCLUDE_DIR}/contract/${header_name}.hpp")
    add_custom_command(
      OUTPUT "${output}"
      COMMAND "${CMAKE_COMMAND}" -DKIND=${kind} "-DINPUT=${input}" "-DOUTPUT=${output}" -P "${QUORVEL_CONTRACT_DIR}/generate_cpp.cmake"
      DEPENDS "${input}" "${QUORVEL_CONTRACT_DIR}/generate_cpp.cmake"
      COMMENT "Generating contract/${header_name}.hpp"
      VERBATIM)
    list(APPEND headers "${output}")
  endforeach()
  set(${out_var} "${headers}" PARENT_SCOPE)
endfunction()
