# The benchmark tools on small files (cmake -P, run by CTest): the generator's
# numeric file expands, by the floor, to its records' bytes; bad usage exits with 2;
# compare.sh goes through every command and prints its times, every ratio and peak memory.
# Takes BIN (the programs' folder), SCRIPT (compare.sh) and DIR (a scratch folder).
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(rc ${rc} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

run(${BIN}/yxdb_bench_file numeric 3000 ${DIR}/numeric.yxdb)
if(NOT rc EQUAL 0 OR EXISTS ${DIR}/numeric.yxdb.part)
  message(FATAL_ERROR "yxdb_bench_file: status ${rc}, '${err}'")
endif()
# Seven fields of 5, 9, 9, 5, 1, 2 and 3 bytes: 34 bytes a record.
run(${BIN}/yxdb_lzf_floor ${DIR}/numeric.yxdb)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^1 blocks, 102000 bytes of records \\(3000 records in the header\\)")
  message(FATAL_ERROR "floor: status ${rc}, '${out}' '${err}'")
endif()

foreach(usage "yxdb_bench_file;numbers;10;${DIR}/x.yxdb" "yxdb_bench_file;text;ten;${DIR}/x.yxdb" "yxdb_lzf_floor")
  list(POP_FRONT usage program)
  run(${BIN}/${program} ${usage})
  if(NOT rc EQUAL 2 OR NOT err MATCHES "^usage: ")
    message(FATAL_ERROR "${program} ${usage}: status ${rc}, '${err}'")
  endif()
endforeach()
run(${BIN}/yxdb_lzf_floor ${DIR}/absent.yxdb)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "floor on a missing file: status ${rc}")
endif()

run(${CMAKE_COMMAND} -E env ROUNDS=1 NUMERIC_RECORDS=3000 TEXT_RECORDS=2000 SMALL_RECORDS=1000 LARGE_RECORDS=3000
    BENCH_DIR=${DIR} ONE_CPU=0 CPUS=0,0 bash ${SCRIPT} ${BIN}/..)
string(REGEX MATCHALL "\\(target <= [0-9.]+: (met|not met)\\)" verdicts "${out}")
string(REGEX MATCHALL "MB at 1000 records, +[0-9.]+ MB at 3000 records" peaks "${out}")
string(REGEX MATCHALL "[0-9]\\.[0-9]+ s +[0-9]\\.[0-9]+ s CPU\n" times "${out}")
list(LENGTH verdicts ratios)
list(LENGTH peaks memories)
list(LENGTH times commands)
if(NOT rc EQUAL 0 OR NOT ratios EQUAL 12 OR NOT memories EQUAL 4 OR NOT commands EQUAL 14)
  message(FATAL_ERROR "compare.sh: status ${rc}, ${ratios} ratios, ${memories} peaks, ${commands} times:\n${out}\n${err}")
endif()
