# SPDX-License-Identifier: MIT
# Batches end to end, one case a run:
#   cmake -DCASE=<name> -DWM=<tool> -DEX=<examples> -DEXP=<expected> -DPLAIN=<not WordMARC>
#         -DPY=<python3> -DCHECK_REPORT=<check_report.py> -DOUT=<scratch dir> -P batch_cases.cmake
# Each case builds its own tree of inputs under OUT and checks the outputs,
# the summary line and, where one is asked for, the report.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

# Puts a copy of example `ex` at `path` under OUT.
function(place ex path)
  get_filename_component(dir ${OUT}/${path} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(COPY_FILE ${EX}/${ex}.wmc ${OUT}/${path})
endfunction()

# Runs the tool in OUT with `args`; fails unless it exits with `status`.
# Leaves standard error in `err` in the caller's scope.
function(batch status)
  execute_process(COMMAND ${WM} ${ARGN} WORKING_DIRECTORY ${OUT}
    RESULT_VARIABLE got ERROR_VARIABLE e OUTPUT_VARIABLE o TIMEOUT 60)
  if(NOT got STREQUAL "${status}")
    message(FATAL_ERROR "${ARGN}: status ${got}, expected ${status}\n${e}")
  endif()
  set(err "${e}" PARENT_SCOPE)
endfunction()

function(same output ex)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${output} ${EXP}/${ex}
    RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${OUT}/${output} is missing or differs from ${EXP}/${ex}")
  endif()
endfunction()

function(says pattern)
  if(NOT err MATCHES "${pattern}")
    message(FATAL_ERROR "stderr lacks '${pattern}':\n${err}")
  endif()
endfunction()

# The report at `path` has one line for each INPUT=STATUS given, and no other.
function(report path)
  execute_process(COMMAND ${PY} ${CHECK_REPORT} ${OUT}/${path} ${ARGN}
    RESULT_VARIABLE bad ERROR_VARIABLE e)
  if(bad)
    message(FATAL_ERROR "${e}")
  endif()
endfunction()

# Runs a shell command in OUT, for names that CMake cannot write (the byte
# 0xFF is written \\377 in them); fails when it does.
function(sh command)
  execute_process(COMMAND sh -c "${command}" sh ${ARGN} WORKING_DIRECTORY ${OUT}
    RESULT_VARIABLE bad ERROR_VARIABLE e)
  if(bad)
    message(FATAL_ERROR "${command}: ${e}")
  endif()
endfunction()

# Every file under OUT, relative to it, is one of `files`.
function(only_files)
  file(GLOB_RECURSE found RELATIVE ${OUT} ${OUT}/*)
  foreach(f ${found})
    if(NOT f IN_LIST ARGN)
      message(FATAL_ERROR "unexpected file ${f}; expected only ${ARGN}")
    endif()
  endforeach()
endfunction()

if(CASE STREQUAL "mirror")
  # The same name in two directories gives two outputs; a nested output
  # directory is made.
  place(letter a/x.wmc)
  place(table b/x.wmc)
  batch(0 text a/x.wmc ./b//x.wmc --output-dir out/nested/dir)
  same(out/nested/dir/a/x.txt letter.txt)
  same(out/nested/dir/b/x.txt table.txt)
  # An absolute path is placed under the output directory without its
  # leading slash, and ".." at the start is dropped: nothing is written
  # outside the output directory.
  file(MAKE_DIRECTORY ${OUT}/sub)
  execute_process(COMMAND ${WM} text ../a/x.wmc ${OUT}/b/x.wmc --output-dir ../abs
    WORKING_DIRECTORY ${OUT}/sub RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "status ${status}\n${err}")
  endif()
  string(REGEX REPLACE "^/" "" outRelative "${OUT}")
  only_files(a/x.wmc b/x.wmc out/nested/dir/a/x.txt out/nested/dir/b/x.txt
    abs/a/x.txt abs/${outRelative}/b/x.txt)
  same(abs/a/x.txt letter.txt)

elseif(CASE STREQUAL "recursive")
  # Directories stand for the WordMARC files in their tree, found by
  # probing: a WordMARC file without the usual extension is taken, a text
  # file with it is skipped, a FIFO is left alone (opening it would block),
  # and the output directory inside the tree is not walked.
  place(letter docs/letter.wmc)
  place(table docs/sub/table.wmc)
  place(report docs/sub/report.doc)
  file(COPY_FILE ${PLAIN} ${OUT}/docs/sub/notes.wmc)
  # A binary file that the filter's open accepts by a chance escape, but
  # whose framing does not read as WordMARC, is skipped too.
  get_filename_component(data ${PLAIN} DIRECTORY)
  file(COPY_FILE ${data}/binary-with-escape.bin ${OUT}/docs/sub/blob.wmc)
  execute_process(COMMAND mkfifo ${OUT}/docs/sub/pipe)
  batch(0 text -r docs --output-dir docs/out --report report.jsonl -j 2 --skip-existing)
  says("wordmarc: 3 of 5 files converted, 2 skipped, 0 failed")
  same(docs/out/docs/letter.txt letter.txt)
  same(docs/out/docs/sub/table.txt table.txt)
  same(docs/out/docs/sub/report.txt report.txt)
  report(report.jsonl docs/letter.wmc=converted docs/sub/table.wmc=converted
    docs/sub/report.doc=converted docs/sub/notes.wmc=skipped docs/sub/blob.wmc=skipped)
  # Again, with the outputs now inside the tree and up to date.
  batch(0 text -r docs --output-dir docs/out --report again.jsonl --skip-existing)
  says("wordmarc: 0 of 5 files converted, 5 skipped, 0 failed")
  report(again.jsonl docs/letter.wmc=skipped docs/sub/table.wmc=skipped
    docs/sub/report.doc=skipped docs/sub/notes.wmc=skipped docs/sub/blob.wmc=skipped)
  # A file named on the command line is converted whenever the filter opens
  # it, with a warning when its framing reads as WordMARC only weakly.
  batch(1 text -r docs/sub/notes.wmc --output-dir out)
  says("notes.wmc: not a WordMARC document")
  batch(0 text -r docs/sub/blob.wmc --output-dir out)
  says("warning: docs/sub/blob.wmc: converted, but it reads as WordMARC only with confidence 'no'")

elseif(CASE STREQUAL "files_from")
  # Names from a pipe, NUL-separated: spaces, a newline and a byte that is
  # not UTF-8 belong to the names, and each reaches the report exactly.
  place(letter "a b/letter.wmc")
  sh("cp \"$1\" \"$(printf 'n\\377.wmc')\"" ${EX}/table.wmc)
  execute_process(
    COMMAND printf "a b/letter.wmc\\0n\\377.wmc\\0no\\nsuch.wmc\\0"
    COMMAND ${WM} text --files-from - -0 --output-dir out --report r.jsonl
    WORKING_DIRECTORY ${OUT} RESULT_VARIABLE status ERROR_VARIABLE err TIMEOUT 60)
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "status ${status}\n${err}")
  endif()
  says("wordmarc: 2 of 3 files converted, 1 failed")
  same("out/a b/letter.txt" letter.txt)
  sh("cmp \"$(printf 'out/n\\377.txt')\" \"$1\"" ${EXP}/table.txt)
  report(r.jsonl "a b/letter.wmc=converted" hex:6eff2e776d63=converted
    hex:6e6f0a737563682e776d63=failed)
  # Newline-separated from a file, after the names on the command line: the
  # same name twice is one file, converted once; the second is skipped.
  file(WRITE ${OUT}/list "a b/letter.wmc\n\n")
  batch(0 html "a b/letter.wmc" --files-from list --output-dir h)
  says("wordmarc: 1 of 2 files converted, 1 skipped, 0 failed")
  same("h/a b/letter.html" letter.html)
  # A NUL-separated list read as lines is refused, not cut short.
  execute_process(COMMAND printf "a b/letter.wmc\\0n\\377.wmc\\0" OUTPUT_FILE ${OUT}/list0)
  batch(2 text --files-from list0 --output-dir x)
  says("list0: the list of files holds NUL bytes; give -0")
  batch(3 text --files-from no-such-list --output-dir x)
  says("no-such-list: cannot open the list of files")

elseif(CASE STREQUAL "skip_existing")
  # An output is left alone only when it records that it was made from the
  # same input bytes with the same options by this tool: one row a run,
  # "WHAT CHANGED BEFORE IT => STATUS OF a.wmc".  b.txt, made by hand (no
  # record, and newer than its input), is made again at the first run.
  place(letter a.wmc)
  place(table b.wmc)
  file(WRITE ${OUT}/out/b.txt "kept")
  execute_process(COMMAND touch -d "2099-01-01" ${OUT}/out/b.txt)
  batch(0 text a.wmc b.wmc --output-dir out --skip-existing --report r.jsonl)
  says("wordmarc: 2 of 2 files converted, 0 failed")
  same(out/a.txt letter.txt)
  same(out/b.txt table.txt)
  set(source "import os, sys; f = 'out/a.txt'; r = os.getxattr(f, 'user.wordmarc.source')")
  foreach(row
      "nothing => skipped"
      "-w 60 => converted"
      "-w 60 again => skipped"
      "back to the default width => converted"
      "the input, its time kept => converted"
      "the output's recorded version => converted"
      "the output cut short => converted"
      "the output made again with -o -w 60 => converted"
      "the output, linked twice, made again with -o => converted"
      "nothing again => skipped")
    string(REGEX REPLACE " => .*" "" what "${row}")
    string(REGEX REPLACE ".* => " "" want "${row}")
    set(options)
    if(what MATCHES "^-w 60")
      set(options -w 60)
    elseif(what STREQUAL "the input, its time kept")
      # Other bytes, with the old time given back.
      execute_process(COMMAND ${PY} -c [=[
import os, shutil
st = os.stat("a.wmc")
shutil.copyfile("b.wmc", "a.wmc")
os.utime("a.wmc", ns=(st.st_atime_ns, st.st_mtime_ns))
]=] WORKING_DIRECTORY ${OUT})
    elseif(what STREQUAL "the output's recorded version")
      execute_process(COMMAND ${PY} -c
        "${source}; assert r.startswith(b'wordmarc '); os.setxattr(f, 'user.wordmarc.source', b'wordmarc 0.0.1' + r[r.index(b'\\n'):])"
        WORKING_DIRECTORY ${OUT} RESULT_VARIABLE bad)
      if(bad)
        message(FATAL_ERROR "the output has no record to change")
      endif()
    elseif(what STREQUAL "the output cut short")
      sh("head -c 10 out/a.txt >cut && cat cut >out/a.txt")
    elseif(what STREQUAL "the output made again with -o -w 60")
      # Contents that the record does not describe: it goes with them.
      batch(0 text a.wmc -o out/a.txt -w 60)
    elseif(what STREQUAL "the output, linked twice, made again with -o")
      # Copied over in place, so that both names see the new contents.
      sh("ln -f out/a.txt twice.txt")
      batch(0 text a.wmc -o out/a.txt -w 60)
    endif()
    batch(0 text a.wmc --output-dir out --skip-existing --report r.jsonl ${options})
    execute_process(COMMAND ${PY} -c [=[
import json, sys
last = json.loads(open("r.jsonl").read().splitlines()[-1])
print(last["status"], end="")
]=] WORKING_DIRECTORY ${OUT} OUTPUT_VARIABLE got)
    if(NOT got STREQUAL want)
      message(FATAL_ERROR "${row}: a.wmc was '${got}'")
    endif()
  endforeach()
  same(out/b.txt table.txt)
  # Without the option, every output is made again.
  batch(0 text a.wmc b.wmc --output-dir out)
  same(out/b.txt table.txt)

elseif(CASE STREQUAL "placement")
  # Where each kind of input lands: one row a run, "ARGS => OUTPUTS", the
  # arguments and the outputs under the row's own output directory
  # separated by spaces.  @ stands for OUT without its leading slash.
  place(letter srv/docs/x.wmc)
  place(letter tree/a/one.wmc)
  place(table tree/a/sub/two.wmc)
  string(REGEX REPLACE "^/" "" at "${OUT}")
  get_filename_component(base ${OUT} NAME)
  set(rows
    "srv/docs/x.wmc => srv/docs/x.txt"
    "${OUT}/srv/docs/x.wmc => @/srv/docs/x.txt"
    "srv/../srv/docs/x.wmc => srv/docs/x.txt"
    "../${base}/srv/docs/x.wmc => ${base}/srv/docs/x.txt"
    "${OUT}/srv/./docs/x.wmc => docs/x.txt"
    "./srv/docs/./x.wmc => x.txt"
    "srv/./docs/./x.wmc => x.txt"
    "-r tree/a => a/one.txt a/sub/two.txt"
    "-r ${OUT}/tree/a => a/one.txt a/sub/two.txt"
    "-r tree/a/ => one.txt sub/two.txt"
    "-r tree/a/. => one.txt sub/two.txt"
    "-r tree/a/sub/.. => one.txt sub/two.txt"
    "-r tree/./a => a/one.txt a/sub/two.txt"
    "-r tree => tree/a/one.txt tree/a/sub/two.txt")
  set(n 0)
  foreach(row ${rows})
    math(EXPR n "${n} + 1")
    string(REGEX MATCH "^(.*) => (.*)$" _ "${row}")
    separate_arguments(args UNIX_COMMAND "${CMAKE_MATCH_1}")
    separate_arguments(wants UNIX_COMMAND "${CMAKE_MATCH_2}")
    batch(0 text ${args} --output-dir o${n})
    file(GLOB_RECURSE found RELATIVE ${OUT}/o${n} ${OUT}/o${n}/*)
    set(expected)
    foreach(want ${wants})
      string(REPLACE "@" "${at}" want "${want}")
      list(APPEND expected ${want})
    endforeach()
    list(SORT found)
    list(SORT expected)
    if(NOT found STREQUAL expected)
      message(FATAL_ERROR "${args}: wrote ${found}, expected ${expected}")
    endif()
  endforeach()

elseif(CASE STREQUAL "same_file")
  # One file under several names is converted once; the later names are
  # skipped with the name it was first given.  Two files that the cut
  # marker maps to one output are still a clash.
  place(letter a/x.wmc)
  place(table b/x.wmc)
  file(CREATE_LINK ${OUT}/a/x.wmc ${OUT}/a/hard.wmc)
  batch(0 text a/x.wmc ./a/x.wmc a/hard.wmc --output-dir o --report r.jsonl)
  says("wordmarc: 1 of 3 files converted, 2 skipped, 0 failed")
  report(r.jsonl a/x.wmc=converted ./a/x.wmc=skipped a/hard.wmc=skipped)
  file(READ ${OUT}/r.jsonl lines)
  if(NOT lines MATCHES "\"input\":\"a/hard.wmc\",\"output\":null,\"status\":\"skipped\",\"reason\":\"same file as a/x.wmc\"")
    message(FATAL_ERROR "no same-file reason in the report:\n${lines}")
  endif()
  only_files(a/x.wmc a/hard.wmc b/x.wmc o/a/x.txt r.jsonl)
  batch(1 text a/./x.wmc b/./x.wmc --output-dir c)
  says("b/./x.wmc: output c/x.txt would overwrite that of a/./x.wmc")
  same(c/x.txt letter.txt)

elseif(CASE STREQUAL "quiet")
  # -q leaves standard error to errors; one file's summary says "1 file".
  place(letter a.wmc)
  file(COPY_FILE ${PLAIN} ${OUT}/plain.wmc)
  get_filename_component(data ${PLAIN} DIRECTORY)
  file(COPY_FILE ${data}/binary-with-escape.bin ${OUT}/weak.wmc)
  batch(0 text a.wmc --output-dir o)
  if(NOT err STREQUAL "wordmarc: 1 file converted\n")
    message(FATAL_ERROR "one file's summary: '${err}'")
  endif()
  # The weak file also holds bytes its character set leaves undefined: that
  # warning says what the output lost, so it stays.
  batch(0 text -q a.wmc weak.wmc --output-dir o)
  string(REGEX REPLACE "wordmarc: warning: weak.wmc: [0-9]+ bytes undefined in [^\n]*\n" "" rest "${err}")
  if(NOT rest STREQUAL "" OR rest STREQUAL err)
    message(FATAL_ERROR "-q wrote '${err}'")
  endif()
  batch(1 text --quiet a.wmc plain.wmc --output-dir o)
  if(NOT err STREQUAL "wordmarc: plain.wmc: not a WordMARC document\n")
    message(FATAL_ERROR "-q with a failure wrote '${err}'")
  endif()
  batch(1 text plain.wmc --output-dir o)
  says("wordmarc: 1 file failed")

elseif(CASE STREQUAL "retry")
  # A batch run again after one that was killed: the temporary files the
  # dead run left in an output directory go, those of live processes,
  # other hosts and other names stay; the report keeps the first attempt's
  # lines (a line cut short before it is removed), and those of the outputs left alone carry their size and
  # digest; an input that is not WordMARC need not fail the run.
  place(letter a/x.wmc)
  place(table a/y.wmc)
  file(MAKE_DIRECTORY ${OUT}/b)
  file(COPY_FILE ${PLAIN} ${OUT}/b/p.wmc)
  cmake_host_system_information(RESULT host QUERY HOSTNAME)
  string(REGEX REPLACE "[.].*" "" host "${host}")
  string(REGEX REPLACE "[^A-Za-z0-9_-]" "_" host "${host}")
  # A process that has ended: its PID is free, and none is likely to take
  # it again before the batch looks.
  execute_process(COMMAND sh -c "echo $$" OUTPUT_VARIABLE dead OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(stale .wordmarc-${host}-${dead}-aB3xYz)
  set(kept .wordmarc-${host}-1-aB3xYz .wordmarc-elsewhere-${dead}-aB3xYz
    .wordmarc-${host}-${dead}-aB3xYz.txt .wordmarc-aB3xYz)
  foreach(name ${stale} ${kept})
    file(WRITE ${OUT}/out/a/${name} "")
  endforeach()
  # A report whose last line a full disk cut short.
  file(WRITE ${OUT}/r.jsonl "{\"input\":\"cut")
  batch(0 text a/x.wmc a/y.wmc b/p.wmc --output-dir out --report r.jsonl --not-wordmarc-ok
    --skip-existing)
  says("wordmarc: 2 of 3 files converted, 1 skipped, 0 failed")
  if(EXISTS ${OUT}/out/a/${stale})
    message(FATAL_ERROR "the dead run's temporary file ${stale} was left")
  endif()
  foreach(name ${kept})
    if(NOT EXISTS ${OUT}/out/a/${name})
      message(FATAL_ERROR "${name} was removed, though no dead run of this host made it")
    endif()
  endforeach()
  batch(0 text a/x.wmc a/y.wmc b/p.wmc --output-dir out --report r.jsonl --not-wordmarc-ok
    --skip-existing)
  says("wordmarc: 0 of 3 files converted, 3 skipped, 0 failed")
  # Told that a writer elsewhere has gone, the batch removes its files too;
  # one of this host named gone is still asked.
  batch(1 text a/x.wmc b/p.wmc --output-dir out --report r.jsonl
    --remove-temporaries-of elsewhere.example.org-${dead} --remove-temporaries-of ${host}-1)
  says("p.wmc: not a WordMARC document")
  if(EXISTS ${OUT}/out/a/.wordmarc-elsewhere-${dead}-aB3xYz)
    message(FATAL_ERROR "the temporary file of the writer named gone was left")
  endif()
  if(NOT EXISTS ${OUT}/out/a/.wordmarc-${host}-1-aB3xYz)
    message(FATAL_ERROR "a temporary file of a live process was removed")
  endif()
  execute_process(COMMAND ${PY} -c [=[
import hashlib, json, os, sys
lines = open("r.jsonl", "rb").read().split(b"\n")
assert not lines[0].startswith(b'{"input":"cut'), "the cut line was kept"
assert lines[-1] == b"", "no newline at the end"
got = [(e["input"], e["status"], e.get("reason")) for e in map(json.loads, lines[:-1])]
new, notwm = "output is up to date", "not a WordMARC document"
want = [("a/x.wmc", "converted", None), ("a/y.wmc", "converted", None),
        ("b/p.wmc", "skipped", notwm), ("a/x.wmc", "skipped", new),
        ("a/y.wmc", "skipped", new), ("b/p.wmc", "skipped", notwm),
        ("a/x.wmc", "converted", None), ("b/p.wmc", "failed", None)]
assert sorted(got[0:3]) == want[0:3] and sorted(got[3:6]) == want[3:6] and \
    sorted(got[6:]) == want[6:], got
for e in map(json.loads, lines[3:6]):
    if e["input"] == "b/p.wmc":
        continue
    data = open(e["output"], "rb").read()
    assert e["bytes_out"] == len(data) > 0, e
    assert e["output_sha256"] == hashlib.sha256(data).hexdigest(), e
]=] WORKING_DIRECTORY ${OUT} RESULT_VARIABLE bad ERROR_VARIABLE e)
  if(bad)
    message(FATAL_ERROR "the appended report:\n${e}")
  endif()

else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()
