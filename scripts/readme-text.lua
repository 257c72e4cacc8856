-- A pandoc filter for README.txt (scripts/readme-text.sh): the markdown's tables and code
-- spans made into text that pandoc's plain writer can fit into 80 columns.

-- A code span shows as its text; as words, so that a long message may wrap like the rest.
function Code(code)
  local words = {}
  for word in code.text:gmatch('%S+') do
    if #words > 0 then table.insert(words, pandoc.Space()) end
    table.insert(words, pandoc.Str(word))
  end
  return words
end

-- "heading: text" of one cell.
local function cellText(heading, cell)
  local text = pandoc.Inlines{}
  text:extend(pandoc.utils.blocks_to_inlines(heading))
  text:insert(pandoc.Str(':'))
  text:insert(pandoc.Space())
  text:extend(pandoc.utils.blocks_to_inlines(cell))
  return text
end

-- A table becomes a block a row, each cell as "heading: text": the first as a paragraph, the
-- others indented under it. Three columns of messages and advice side by side do not fit 80.
function Table(tbl)
  local simple = pandoc.utils.to_simple_table(tbl)
  local blocks = {}
  for _, row in ipairs(simple.rows) do
    table.insert(blocks, pandoc.Para(cellText(simple.headers[1], row[1])))
    local definitions = {}
    for i = 2, #row do
      table.insert(definitions, pandoc.Para(cellText(simple.headers[i], row[i])))
    end
    table.insert(blocks, pandoc.BlockQuote(definitions))
  end
  return blocks
end
