# The check of the code pages' list and its tables (cmake/code_pages.cmake), which every build
# that reads text/code_pages/code_pages.json runs, and of a README's list of the pages: on lists
# of this test's own, in folders with the tables given, the right ones read and each fault
# stopped with the entry, line or file it names.
#
#   cmake -DWORK=FOLDER -P code_page_list_test.cmake
cmake_minimum_required(VERSION 3.25)
set(module ${CMAKE_CURRENT_LIST_DIR}/../../cmake/code_pages.cmake)
file(REMOVE_RECURSE ${WORK})

# A page as the list writes it, into the variable named last: LANGUAGES as JSON, without brackets.
function(page number title locale languages)
  set(page "{\"code_page\": ${number}, \"title\": \"${title}\", \"wine_locale\": \"${locale}\"")
  set(${ARGV4} "${page}, \"languages\": [${languages}]}" PARENT_SCOPE)
endfunction()
page(1252 "Western (1252)" en_US "\"*\"" western)
page(932 "Japanese (932)" ja_JP "\"ja\"" japanese)
set(readme "Choose *Code page of mission names*\n  (Western 1252,\n  Japanese 932).")
set(failed "")

# A case: the list is in its form, of Western's page and the pages of PAGES (or LIST, as it is);
# FILES lie beside it (1252.txt and 932.txt unless given); README, when given, is checked against
# it; SAYS is what the check must say (blanks and line breaks taken as one blank), FAILS that it
# must stop, TABLES_TO_MAKE that it checks for the build that makes the tables.
function(check name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "FAILS;TABLES_TO_MAKE" "SAYS;LIST;README" "PAGES;FILES")
  if(NOT DEFINED arg_LIST)
    list(PREPEND arg_PAGES "${western}")
    list(JOIN arg_PAGES ",\n    " pages)
    set(arg_LIST "{\n  \"about\": \"The list.\",\n  \"pages\": [\n    ${pages}\n  ]\n}\n")
  endif()
  if(NOT arg_FILES)
    set(arg_FILES 1252.txt 932.txt)
  endif()
  set(folder ${WORK}/${name})
  file(WRITE ${folder}/code_pages.json "${arg_LIST}")
  foreach(file IN LISTS arg_FILES)
    file(WRITE ${folder}/${file} "")
  endforeach()
  set(options -DLIST=${folder}/code_pages.json -DTABLES_TO_MAKE=${arg_TABLES_TO_MAKE})
  if(DEFINED arg_README)
    file(WRITE ${folder}/README.md "${arg_README}")
    list(APPEND options -DREADME=${folder}/README.md)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} ${options} -P ${module}
                  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
  string(REGEX REPLACE "[ \n]+" " " said "${said}")
  string(STRIP "${said}" said)
  if(arg_FAILS AND status EQUAL 0)
    set(wrong "passed")
  elseif(NOT arg_FAILS AND NOT status EQUAL 0)
    set(wrong "stopped")
  elseif(NOT said MATCHES "${arg_SAYS}")
    set(wrong "did not say '${arg_SAYS}'")
  else()
    return()
  endif()
  message("FAILED ${name}: the check ${wrong}:\n${said}")
  set(failed "${failed} ${name}" PARENT_SCOPE)
endfunction()

# The list in its form, escapes in its about, and so with CRLF line ends.
string(CONCAT agreeing "{\n  \"about\": \"A \\\"list\\\" \\\\ of pages.\",\n  \"pages\": [\n"
              "    ${western},\n    ${japanese}\n  ]\n}")
check(agrees LIST "${agreeing}" SAYS "code pages 1252 932$")
string(REPLACE "\n" "\r\n" crlf "${agreeing}\n")
check(agrees_with_crlf LIST "${crlf}" SAYS "code pages 1252 932$")

# The tables beside the list.
check(page_without_table FAILS PAGES "${japanese}" FILES 1252.txt
      SAYS "no table 932.txt of a page that .* lists \\(make code-page-tables makes the tables\\)")
check(page_without_table_to_make TABLES_TO_MAKE PAGES "${japanese}" FILES 1252.txt
      SAYS "no table 932.txt yet, .* make code-page-tables makes it.* code pages 1252 932$")
check(table_of_no_page FAILS PAGES "${japanese}" FILES 1252.txt 932.txt 1250.txt
      SAYS "1250.txt is the table of no page that .* lists")
check(table_of_no_page_to_make FAILS TABLES_TO_MAKE FILES 1252.txt 932.txt
      SAYS "932.txt is the table of no page that .* lists")
check(other_text FAILS PAGES "${japanese}" FILES 1252.txt 932.txt notes.txt
      SAYS "notes.txt is the table of no page")
check(other_files_beside PAGES "${japanese}" FILES 1252.txt 932.txt README.md
      SAYS "code pages 1252 932$")

# The list as a whole: JSON, and in the form that node reads as CMake does.
check(not_json FAILS LIST "{\"about\": \"x\",\n  \"pages\": ["
      SAYS "json: the list: not JSON: .*Line 2")
check(an_array FAILS LIST "[${western}]" SAYS "json: the list: not an object of about and pages")
check(another_member FAILS LIST "{\"about\": \"x\", \"page\": []}"
      SAYS "the list: the member 'page' is none of about, pages")
check(without_about FAILS LIST "{\"pages\": [${western}]}" SAYS "the list: has no about")
check(no_page FAILS LIST "{\"about\": \"x\", \"pages\": []}" SAYS "the list: lists no code page")
string(REPLACE "${japanese}\n" "${japanese},\n" trailing_comma "${agreeing}")
check(trailing_comma FAILS LIST "${trailing_comma}"
      SAYS "json: line 5: not in the list's form, .* the line must be \\{\"code_page\": 932,")
string(REPLACE "[\n" "[ // the pages\n" comment "${agreeing}")
check(comment FAILS LIST "${comment}"
      SAYS "json: line 3: not in the list's form, .* must be \"pages\": \\[ ")
check(text_after_the_end FAILS LIST "${agreeing}\n{}\n"
      SAYS "json: line 8: .* must be \\(the end of the list\\)")
string(REPLACE ",\n    ${japanese}" ", ${japanese}" one_line "${agreeing}")
check(two_pages_a_line FAILS LIST "${one_line}" SAYS "json: line 4: not in the list's form")

# An entry: the page the fault names, its members and each member's form.
check(page_not_an_object FAILS PAGES "\"932\""
      SAYS "json: page 2: it is of the type STRING, not OBJECT")
check(member_missing FAILS
      PAGES "{\"code_page\": 932, \"wine_locale\": \"ja_JP\", \"languages\": [\"ja\"]}"
      SAYS "json: page 2 \\(932\\): has no title")
check(member_more FAILS PAGES "{\"code_page\": 932, \"name\": \"x\"}"
      SAYS "json: page 2: the member 'name' is none of code_page, title, wine_locale, languages")

# Japanese's page with the JSON of one MEMBER given, the check stopping with what SAYS says.
function(check_member name member json says)
  set(code_page 932)
  set(title "\"Japanese (932)\"")
  set(wine_locale "\"ja_JP\"")
  set(languages "[\"ja\"]")
  set(${member} "${json}")
  string(CONCAT page "{\"code_page\": ${code_page}, \"title\": ${title}, "
                "\"wine_locale\": ${wine_locale}, \"languages\": ${languages}}")
  check(${name} FAILS SAYS "${says}" PAGES "${page}")
  set(failed "${failed}" PARENT_SCOPE)
endfunction()
check_member(number_in_quotes code_page "\"932\""
             "page 2: its code_page is of the type STRING, not NUMBER")
check_member(not_a_whole_number code_page 932.5
             "page 2: the code page 932.5 is not a whole number")
check_member(title_without_number title "\"Japanese\""
             "page 2 \\(932\\): the title 'Japanese' is not a name")
check_member(title_of_another_number title "\"Japanese (936)\"" "a blank and \\(932\\)")
check_member(title_with_a_quote title "\"Jap'anese (932)\"" "the title 'Jap'anese \\(932\\)'")
check_member(escaped_letter title "\"Jap\\u0061nese (932)\"" "json: line 5: not in the list's form")
check_member(locale_of_a_tag wine_locale "\"ja-JP\""
             "page 2 \\(932\\): the wine locale 'ja-JP' is not")
check_member(languages_not_a_list languages "\"ja\""
             "its languages is of the type STRING, not ARRAY")
check_member(no_language languages "[]" "page 2 \\(932\\): lists no language")
check_member(language_not_a_string languages "[\"ja\", 7]"
             "its language 2 is of the type NUMBER, not STRING")
check_member(language_in_capitals languages "[\"JA\"]" "the language 'JA' is not")
check_member(language_of_two_parts languages "[\"ja-jp-x\"]" "the language 'ja-jp-x' is not")
check_member(star_twice languages "[\"ja\", \"*\"]"
             "page 2 \\(932\\): the language \\* is listed twice")

# Across the pages.
page(932 "Japanese (932)" ja_JP "\"ko\"" again)
check(listed_twice FAILS PAGES "${japanese}" "${again}"
      SAYS "page 3 \\(932\\): code page 932 is listed twice")
page(936 "Simplified Chinese (936)" zh_CN "\"zh\", \"ja\"" chinese)
check(language_of_two_pages FAILS PAGES "${japanese}" "${chinese}" FILES 1252.txt 932.txt 936.txt
      SAYS "page 3 \\(936\\): the language ja is listed twice")
page(1252 "Western (1252)" en_US "\"en\"" english)
check(no_star FAILS LIST "{\"about\": \"x\", \"pages\": [${english}, ${japanese}]}"
      SAYS "the list: no page has the language \\*")

# The README's list of the pages.
check(readme_agrees PAGES "${japanese}" README "${readme}"
      SAYS "names the code pages of .*code_pages.json$")
string(REPLACE ",\n  Japanese 932" "" short "${readme}")
string(CONCAT says "README.md: the code pages after \\*Code page of mission names\\* are "
              "\\(Western 1252\\), but .* lists \\(Western 1252, Japanese 932\\)")
check(readme_without_a_page FAILS PAGES "${japanese}" README "${short}" SAYS "${says}")
string(REPLACE "Western 1252,\n  Japanese 932" "Japanese 932, Western 1252" reordered "${readme}")
check(readme_in_another_order FAILS PAGES "${japanese}" README "${reordered}"
      SAYS "are \\(Japanese 932, Western 1252\\), but")
check(readme_without_the_list FAILS PAGES "${japanese}" README "Code pages: Western 1252"
      SAYS "README.md: no \\*Code page of mission names\\* followed by its code pages")

if(failed)
  message(FATAL_ERROR "the check of the code pages' list was wrong in:${failed}")
endif()
