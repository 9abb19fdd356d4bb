# Writes a man page from a program's --help text.
#   cmake -DPROGRAM=... -DNAME=... -DSECTION=6 -DSUMMARY="..." [-DINTRO="..."] -DOUT=page.6 -P ManPage.cmake
# The help text is read as: a "usage: " line (and its indented continuations) for the synopsis,
# lines "  --option ARG   what it does" (continued by deeper indented lines) for the options, and
# any other line for the description.
execute_process(COMMAND "${PROGRAM}" --help OUTPUT_VARIABLE help RESULT_VARIABLE rc
                ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (${rc})")
endif()

function(roff_escape in out)
  string(REPLACE "\\" "\\\\" s "${in}")
  string(REPLACE "-" "\\-" s "${s}")
  string(REGEX REPLACE "^([.'])" "\\\\&\\1" s "${s}")
  set(${out} "${s}" PARENT_SCOPE)
endfunction()

string(TOUPPER "${NAME}" upper)
string(REPLACE "-" "\\-" name_escaped "${NAME}")
set(synopsis "")
set(description "")
set(options "")
set(state "")
string(REPLACE ";" "\\;" help "${help}")
string(REPLACE "\n" ";" lines "${help}")
foreach(line IN LISTS lines)
  if(line MATCHES "^usage: [^ ]+ *(.*)$")
    roff_escape("${CMAKE_MATCH_1}" s)
    set(synopsis "${s}")
    set(state usage)
  elseif(state STREQUAL "usage" AND line MATCHES "^ +(\\[.*)$")
    roff_escape("${CMAKE_MATCH_1}" s)
    string(APPEND synopsis " ${s}")
  elseif(line MATCHES "^  (-[^ ]+( [^ -][^ ]*)?)(  +(.*))?$")
    roff_escape("${CMAKE_MATCH_1}" opt)
    roff_escape("${CMAKE_MATCH_4}" text)
    string(APPEND options ".TP\n.B ${opt}\n${text}\n")
    set(state option)
  elseif(state STREQUAL "option" AND line MATCHES "^    +(.*)$")
    roff_escape("${CMAKE_MATCH_1}" text)
    string(APPEND options "${text}\n")
  elseif(line STREQUAL "" OR line MATCHES "^options:$")
    set(state "")
  else()
    roff_escape("${line}" text)
    string(APPEND description "${text}\n")
    set(state "")
  endif()
endforeach()
if(DEFINED INTRO)
  roff_escape("${INTRO}" intro)
  set(description "${intro}\n.PP\n${description}")
elseif(description STREQUAL "")
  roff_escape("${SUMMARY}." description)
endif()
roff_escape("${SUMMARY}" summary)

file(WRITE "${OUT}" ".TH ${upper} ${SECTION} \"\" \"Bramblecrest\"\n"
  ".SH NAME\n${name_escaped} \\- ${summary}\n"
  ".SH SYNOPSIS\n.B ${name_escaped}\n${synopsis}\n"
  ".SH DESCRIPTION\n${description}"
  ".SH OPTIONS\n${options}")
