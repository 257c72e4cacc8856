# The ANSI code pages the browser page offers are listed once, in text/code_pages/code_pages.json
# (text/code_pages/README.md says the form). The builds read that list here:
#
# - missionfix_read_code_pages([LIST file] [TABLES_TO_MAKE]) checks the list and that it and the
#   code-page tables beside it agree (every page listed has its table NUMBER.txt, made by make
#   code-page-tables, and every .txt there is a listed page's), stopping with the entry or the
#   file at fault; it sets MISSIONFIX_CODE_PAGE_NUMBERS and MISSIONFIX_CODE_PAGE_TITLES (in the
#   list's order) and MISSIONFIX_CODE_PAGE_DATA (the pages' tables). With TABLES_TO_MAKE, for
#   the build of the tool that makes the tables, a page without its table is only said. A build
#   that reads it is configured again when the list changes or a .txt comes or goes.
# - missionfix_code_page_header(TARGET... [TABLES_TO_MAKE]) writes the numbers and titles as a
#   C++ header, code_page_list.h, for the tests (tests/support/code_pages.cpp) and the Windows
#   tool that makes the tables (tests/door/code_page_tables.cpp).
# - missionfix_check_readme_code_pages(README LIST), after LIST is read, stops unless the
#   README's list of the code pages ("*Code page of mission names* (Western 1252, ...)") is
#   the list's, in its order.
#
# CMake's JSON reader takes more than JSON (comments, trailing commas, text after the end), which
# node's, reading the same list for the page (web/build/code_page_list.mjs), refuses: so the list must
# also be written in its one form, a line a page, which is JSON to both. As a script, this file
# checks one list alone (and a README against it), as tests/unit/code_page_list_test.cmake does
# on lists of its own:
#
#   cmake -DLIST=text/code_pages/code_pages.json [-DREADME=README.md] [-DTABLES_TO_MAKE=ON]
#         -P cmake/code_pages.cmake

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

cmake_path(SET MISSIONFIX_CODE_PAGE_LIST NORMALIZE
           "${CMAKE_CURRENT_LIST_DIR}/../text/code_pages/code_pages.json")

# Stops with the list and the entry at fault (the variables list and entry of the caller) and
# what is wrong with it, the words given.
function(missionfix_code_page_fault)
  string(JOIN "" message ${ARGN})
  message(FATAL_ERROR "${list}: ${entry}: ${message}")
endfunction()

# The member KEY of the object JSON (or the element KEY of the array), which must be of TYPE
# (STRING, NUMBER, ARRAY...), into OUT; the fault names it as the words after TYPE, if given.
function(missionfix_code_page_member out json key type)
  set(shown "its ${key}")
  if(ARGC GREATER 4)
    set(shown "${ARGV4}")
  endif()
  string(JSON found ERROR_VARIABLE missing TYPE "${json}" ${key})
  if(missing)
    missionfix_code_page_fault("has no ${key}")
  elseif(NOT found STREQUAL type)
    missionfix_code_page_fault("${shown} is of the type ${found}, not ${type}")
  endif()
  string(JSON value GET "${json}" ${key})
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Stops unless the object JSON has no members but those named.
function(missionfix_code_page_members json)
  string(JSON count LENGTH "${json}")
  set(index 0)
  while(index LESS count)
    string(JSON key MEMBER "${json}" ${index})
    if(NOT key IN_LIST ARGN)
      list(JOIN ARGN ", " known)
      missionfix_code_page_fault("the member '${key}' is none of ${known}")
    endif()
    math(EXPR index "${index} + 1")
  endwhile()
endfunction()

# The number of the line where the text TEXT first departs from EXPECTED, and that line of
# EXPECTED, into the variables at and line.
function(missionfix_first_line_apart text expected)
  set(number 1)
  while(TRUE)
    string(FIND "${text}" "\n" text_end)
    string(FIND "${expected}" "\n" expected_end)
    string(SUBSTRING "${text}" 0 ${text_end} text_line)
    string(SUBSTRING "${expected}" 0 ${expected_end} expected_line)
    if(NOT text_line STREQUAL expected_line OR text_end EQUAL -1 OR expected_end EQUAL -1)
      break()
    endif()
    math(EXPR text_end "${text_end} + 1")
    math(EXPR expected_end "${expected_end} + 1")
    string(SUBSTRING "${text}" ${text_end} -1 text)
    string(SUBSTRING "${expected}" ${expected_end} -1 expected)
    math(EXPR number "${number} + 1")
  endwhile()
  if(text_line STREQUAL expected_line) # the one goes on after the other's end
    math(EXPR number "${number} + 1")
    set(expected_line "(the end of the list)")
  endif()
  set(at ${number} PARENT_SCOPE)
  set(line "${expected_line}" PARENT_SCOPE)
endfunction()

# The page of the list in the variable page, JSON, checked; its number, title and line in the
# list's form appended to the caller's numbers, titles and form, its languages to languages. A
# macro that reads the page from a variable: CMake would read escapes of JSON given as an argument.
macro(missionfix_read_code_page)
  missionfix_code_page_members("${page}" code_page title wine_locale languages)
  missionfix_code_page_member(number "${page}" code_page NUMBER)
  if(NOT number MATCHES "^[1-9][0-9]*$")
    missionfix_code_page_fault("the code page ${number} is not a whole number, as 1252")
  endif()
  string(APPEND entry " (${number})")
  if(number IN_LIST numbers)
    missionfix_code_page_fault("code page ${number} is listed twice")
  endif()
  missionfix_code_page_member(title "${page}" title STRING)
  # The tests and the page write the title into their quoted strings as it is.
  if(NOT title MATCHES "^[A-Za-z][A-Za-z0-9 ,.-]* \\(${number}\\)$")
    missionfix_code_page_fault("the title '${title}' is not a name (letters, digits, blanks, ',', "
                               "'.', '-'), a blank and (${number})")
  endif()
  missionfix_code_page_member(locale "${page}" wine_locale STRING)
  if(NOT locale MATCHES "^[a-z]+_[A-Z]+$")
    missionfix_code_page_fault("the wine locale '${locale}' is not a language and a country, "
                               "as en_US")
  endif()
  missionfix_code_page_member(spoken "${page}" languages ARRAY)
  string(JSON spoken_count LENGTH "${spoken}")
  if(spoken_count EQUAL 0)
    missionfix_code_page_fault("lists no language")
  endif()
  set(spoken_form "")
  math(EXPR spoken_last "${spoken_count} - 1")
  foreach(spoken_index RANGE 0 ${spoken_last})
    math(EXPR spoken_position "${spoken_index} + 1")
    missionfix_code_page_member(language "${spoken}" ${spoken_index} STRING
                                "its language ${spoken_position}")
    if(NOT language MATCHES "^([a-z]+(-[a-z0-9]+)?|\\*)$")
      missionfix_code_page_fault("the language '${language}' is not one in lower case (ru), one "
                                 "with a part (zh-tw) or *")
    endif()
    if(language IN_LIST languages)
      missionfix_code_page_fault("the language ${language} is listed twice: a language is one "
                                 "page's, and * too")
    endif()
    list(APPEND languages ${language})
    list(APPEND spoken_form "\"${language}\"")
  endforeach()
  list(APPEND numbers ${number})
  list(APPEND titles ${title})
  list(JOIN spoken_form ", " spoken_form)
  string(CONCAT page_form "    {\"code_page\": ${number}, \"title\": \"${title}\", "
                "\"wine_locale\": \"${locale}\", \"languages\": [${spoken_form}]}")
  list(APPEND form "${page_form}")
endmacro()

function(missionfix_read_code_pages)
  cmake_parse_arguments(PARSE_ARGV 0 arg "TABLES_TO_MAKE" "LIST" "")
  set(list ${MISSIONFIX_CODE_PAGE_LIST})
  if(arg_LIST)
    get_filename_component(list ${arg_LIST} ABSOLUTE)
  endif()
  cmake_path(GET list PARENT_PATH folder)
  file(READ ${list} content)
  string(REPLACE "\r\n" "\n" content "${content}")

  set(entry "the list")
  string(JSON type ERROR_VARIABLE error TYPE "${content}")
  if(error)
    string(STRIP "${error}" error)
    missionfix_code_page_fault("not JSON: ${error}")
  elseif(NOT type STREQUAL OBJECT)
    missionfix_code_page_fault("not an object of about and pages, but of the type ${type}")
  endif()
  missionfix_code_page_members("${content}" about pages)
  missionfix_code_page_member(about "${content}" about STRING)
  missionfix_code_page_member(pages "${content}" pages ARRAY)
  string(JSON count LENGTH "${pages}")
  if(count EQUAL 0)
    missionfix_code_page_fault("lists no code page")
  endif()

  set(numbers "")
  set(titles "")
  set(languages "")
  set(form "")
  math(EXPR last "${count} - 1")
  foreach(index RANGE 0 ${last})
    math(EXPR position "${index} + 1")
    set(entry "page ${position}")
    missionfix_code_page_member(page "${pages}" ${index} OBJECT "it")
    missionfix_read_code_page()
  endforeach()
  set(entry "the list")
  if(NOT "*" IN_LIST languages)
    missionfix_code_page_fault("no page has the language *, which takes every tag no page lists")
  endif()

  string(REPLACE "\\" "\\\\" about "${about}")
  string(REPLACE "\"" "\\\"" about "${about}")
  string(REPLACE ";" ",\n" form "${form}")
  set(expected "{\n  \"about\": \"${about}\",\n  \"pages\": [\n${form}\n  ]\n}")
  string(REGEX REPLACE "[ \t\n]+$" "" content "${content}")
  if(NOT content STREQUAL expected)
    missionfix_first_line_apart("${content}" "${expected}")
    set(entry "line ${at}")
    missionfix_code_page_fault("not in the list's form, a page a line as JSON writes it, which "
                               "CMake and node read alike: the line must be\n${line}")
  endif()

  if(CMAKE_SCRIPT_MODE_FILE)
    file(GLOB present RELATIVE ${folder} ${folder}/*.txt)
  else()
    file(GLOB present RELATIVE ${folder} CONFIGURE_DEPENDS ${folder}/*.txt)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
  endif()
  set(data "")
  foreach(number IN LISTS numbers)
    list(APPEND data ${folder}/${number}.txt)
    if("${number}.txt" IN_LIST present)
      continue()
    elseif(arg_TABLES_TO_MAKE)
      message(STATUS "${folder}: no table ${number}.txt yet, of a page that ${list} lists: "
                     "make code-page-tables makes it")
    else()
      message(FATAL_ERROR "${folder}: no table ${number}.txt of a page that ${list} lists "
                          "(make code-page-tables makes the tables)")
    endif()
  endforeach()
  foreach(file IN LISTS present)
    string(REGEX REPLACE "\\.txt$" "" number ${file})
    if(NOT number IN_LIST numbers)
      message(FATAL_ERROR "${folder}: ${file} is the table of no page that ${list} lists: "
                          "list its page there, or remove it")
    endif()
  endforeach()

  set(MISSIONFIX_CODE_PAGE_NUMBERS ${numbers} PARENT_SCOPE)
  set(MISSIONFIX_CODE_PAGE_TITLES ${titles} PARENT_SCOPE)
  set(MISSIONFIX_CODE_PAGE_DATA ${data} PARENT_SCOPE)
endfunction()

# The list read, and its numbers and titles written as code_page_list.h into a folder of the
# build that the targets named include.
function(missionfix_code_page_header)
  cmake_parse_arguments(PARSE_ARGV 0 arg "TABLES_TO_MAKE" "" "")
  if(arg_TABLES_TO_MAKE)
    missionfix_read_code_pages(TABLES_TO_MAKE)
  else()
    missionfix_read_code_pages()
  endif()
  set(rows "")
  foreach(page IN ZIP_LISTS MISSIONFIX_CODE_PAGE_NUMBERS MISSIONFIX_CODE_PAGE_TITLES)
    string(APPEND rows "    {${page_0}, \"${page_1}\"},\n")
  endforeach()
  list(LENGTH MISSIONFIX_CODE_PAGE_NUMBERS count)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/code_page_list)
  file(CONFIGURE OUTPUT ${folder}/code_page_list.h @ONLY CONTENT [=[
// The ANSI code pages the browser page offers, in the order it offers them, from
// text/code_pages/code_pages.json: made by the build (cmake/code_pages.cmake), not by hand.
#pragma once

#include <array>

namespace missionfix::testing {

struct ListedCodePage {
    unsigned number;
    // As the page shows it: the page's name and its number in brackets, "Western (1252)".
    const char* title;
};

inline constexpr std::array<ListedCodePage, @count@> kListedCodePages = {{
@rows@}};

} // namespace missionfix::testing
]=])
  foreach(target IN LISTS arg_UNPARSED_ARGUMENTS)
    target_include_directories(${target} PRIVATE ${folder})
  endforeach()
endfunction()

# The README's list of the code pages, "(Western 1252, Central European 1250, ...)" after
# "*Code page of mission names*": the titles of the list read last, each "NAME (NUMBER)" written
# "NAME NUMBER", in the list's order.
function(missionfix_check_readme_code_pages readme list)
  file(READ ${readme} text)
  set(expected "")
  foreach(title IN LISTS MISSIONFIX_CODE_PAGE_TITLES)
    string(REGEX REPLACE " \\(([0-9]+)\\)$" " \\1" title "${title}")
    list(APPEND expected "${title}")
  endforeach()
  list(JOIN expected ", " expected)
  set(heading "*Code page of mission names*")
  string(FIND "${text}" "${heading}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${readme}: no ${heading} followed by its code pages: (${expected})")
  endif()
  string(SUBSTRING "${text}" ${at} -1 text)
  string(REGEX MATCH "^[^(]*\\(([^)]*)\\)" said "${text}")
  string(REGEX REPLACE "[ \n]+" " " said "${CMAKE_MATCH_1}")
  if(NOT said STREQUAL expected)
    message(FATAL_ERROR "${readme}: the code pages after ${heading} are (${said}), but "
                        "${list} lists (${expected})")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT LIST)
    message(FATAL_ERROR "usage: cmake -DLIST=code_pages.json [-DREADME=README.md] "
                        "[-DTABLES_TO_MAKE=ON] -P code_pages.cmake")
  endif()
  if(TABLES_TO_MAKE)
    missionfix_read_code_pages(LIST ${LIST} TABLES_TO_MAKE)
  else()
    missionfix_read_code_pages(LIST ${LIST})
  endif()
  list(JOIN MISSIONFIX_CODE_PAGE_NUMBERS " " numbers)
  message(STATUS "${LIST}: code pages ${numbers}")
  if(README)
    missionfix_check_readme_code_pages(${README} ${LIST})
    message(STATUS "${README}: names the code pages of ${LIST}")
  endif()
endif()
