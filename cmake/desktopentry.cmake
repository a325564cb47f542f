# Included by the install: writes the desktop entry QUILLMERE_ENTRY_SOURCE to QUILLMERE_ENTRY with
# the full path of the installed program (CMAKE_INSTALL_PREFIX/QUILLMERE_BINDIR/quillmere) as
# its Exec= line, quoted as the desktop entry format asks when the path holds a blank or a
# character that the format reserves.
if(IS_ABSOLUTE "${QUILLMERE_BINDIR}")
  set(program "${QUILLMERE_BINDIR}/quillmere")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${QUILLMERE_BINDIR}/quillmere")
endif()
string(REGEX MATCH "[] \t\n\"'\\\\><~|&;$*?#()`[]" reserved "${program}")
if(NOT reserved STREQUAL "")
  # Within quotes a double quote, backquote, dollar sign and backslash take a backslash; the
  # format's own escaping then doubles each backslash.
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" program "${program}")
  string(REPLACE "\\" "\\\\" program "${program}")
  set(program "\"${program}\"")
endif()
file(READ "${QUILLMERE_ENTRY_SOURCE}" entry)
string(REPLACE "\nExec=quillmere\n" "\nExec=${program}\n" entry "${entry}")
file(WRITE "${QUILLMERE_ENTRY}" "${entry}")
