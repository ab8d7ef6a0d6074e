// The pre-parser is the second stage of the SQL road: it runs the tokenizer over the whole
// text once and lays the tokens into a stack for the clause parsers, decides the statement
// kind from the first token, stamps the mapper codes on aggregate, data type and string
// function tokens and collects parameter names. It sits between the tokenizer and the parsers
// and knows nothing of the grammar beyond the first word.
#include "engine/sql/pre_parser.h"

#include "engine/sql/name_mappers.h"
#include "engine/sql/tokenizer.h"
#include "platform/core/exception.h"
#include "platform/core/string_list.h"

namespace {

TSQLStatementKind KindOfFirstToken(const TParserStack& stack) {
  const TParserToken* first = stack.Top();
  if (first == nullptr) return skUnknown;
  switch (first->Kind) {
    case stSelect:
      return skSelect;
    case ustInsert:
      return skInsert;
    case ustDelete:
      return skDelete;
    case ustUpdate:
      return skUpdate;
    case ustCreate:
    case ustAlter:
    case ustDrop:
      return skSchema;
    default:
      return skUnknown;
  }
}

}  // namespace

void TQvoPreParser::FreeStacks() {
  // Both lists go together: the stacks hold bare pointers to the tokens, so clearing tokens_ alone
  // would leave them dangling.
  stacks_.clear();
  tokens_.clear();
}

void TQvoPreParser::SetSQL(const std::string& text) {
  FreeStacks();
  sql_ = text;
}

TParserToken* TQvoPreParser::NewToken() {
  // Each token is allocated on its own, so its address stays valid for the stacks while tokens_
  // grows.
  tokens_.push_back(std::make_unique<TParserToken>());
  return tokens_.back().get();
}

void TQvoPreParser::Parse() {
  FreeStacks();
  TQvoTokenParser tokenizer;
  tokenizer.SetText(sql_);
  const bool filter = !single_stack_;
  stacks_.push_back(std::make_unique<TParserStack>(filter ? stWhere : stUnknown));
  TParserStack& stack = *stacks_.back();
  for (;;) {
    std::string text;
    TSQLTokenType kind = tokenizer.ReadToken(text);
    if (filter || kind != stComment) {
      TParserToken* token = NewToken();
      token->Column = tokenizer.TokenStartColumn();
      token->Line = tokenizer.Line();
      token->Kind = kind;
      token->Section = filter ? stWhere : stSelect;
      token->Text = text;
      token->RawText = tokenizer.RawText();
      stack.PushBack(token);
    }
    // A ";" is stEnd too but carries text, so reading goes on behind it. The empty stEnd stops the
    // loop after it has been pushed, which gives each stack a closing token.
    if (kind == stEnd && text.empty()) break;
  }
  rest_text_ = tokenizer.RestText();
  statement_kind_ = filter ? skFilter : KindOfFirstToken(stack);

  for (const auto& each : stacks_) {
    for (int i = 0; i < each->Count(); ++i) {
      TParserToken* token = each->PeekAt(i);
      // Tokens of other kinds keep the Code 0 they were created with.
      if (token->Kind == ustAggFunc)
        token->Code = TAggFuncMapper().GetCode(token->Text, "");
      else if (token->Kind == ustDataType)
        token->Code = TDataTypeMapper().GetCode(token->Text, "");
      else if (token->Kind == ustStrFunc)
        token->Code = TStrFuncMapper().GetCode(token->Text, "");
    }
  }
}

TParserStack* TQvoPreParser::GetSection(TSQLTokenType kind, const TParserToken* token) {
  Assert(IsSectionKind(kind), "Invalid section request in GetSection", "TQvoPreParser");
  // Popping cannot be undone, so sections must be asked for in text order: with "SELECT a FROM t
  // WHERE d", asking for WHERE first removes the FROM part for good, and a later request for FROM
  // empties the stack.
  if (single_stack_ && stacks_.size() == 1) {
    TParserStack* stack = stacks_.front().get();
    if (stack->Count() > 0 && stack->Top()->Kind != kind &&
        (token == nullptr || token->Kind != kind)) {
      for (;;) {
        TParserToken* popped = stack->Pop();
        if (popped == nullptr || popped->Kind == kind) break;
      }
    }
    return stack;
  }
  // The search runs from the back, so the stack added last wins among several of the same kind.
  for (auto it = stacks_.rbegin(); it != stacks_.rend(); ++it)
    if ((*it)->Section() == kind) return it->get();
  return nullptr;
}

void TQvoPreParser::GetParamNames(TStringList& list) const {
  for (const auto& stack : stacks_) {
    // The loop stops one short of the end because the name is taken from the token at i + 1.
    for (int i = 0; i + 1 < stack->Count(); ++i) {
      if (stack->PeekAt(i)->Kind != ustParameter) continue;
      const std::string& name = stack->PeekAt(i + 1)->Text;
      bool listed = false;
      // The comparison runs over list itself, so names the caller put there beforehand count as
      // well, and the spelling added first stays.
      for (int j = 0; j < list.Count() && !listed; ++j) listed = SameText(list[j], name);
      if (!listed) list.Add(name);
    }
  }
}

bool TQvoPreParser::IsEmpty() const {
  // Meaningful after Parse only: without stacks the answer rests on rest_text_ alone.
  if (!rest_text_.empty()) return false;
  for (const auto& stack : stacks_) {
    for (int i = 0; i < stack->Count(); ++i) {
      const TParserToken* token = stack->PeekAt(i);
      const bool blank = token->Kind == stComment || (token->Kind == stEnd && token->Text.empty());
      if (!blank) return false;
    }
  }
  return true;
}

int TQvoPreParser::SingleStackCount() const {
  if (!single_stack_ || stacks_.size() != 1) return 0;
  return stacks_.front()->Count();
}

void TQvoPreParser::CopyFrom(const TQvoPreParser& other) {
  // Stacks and tokens are all that is replaced; the text, the mode flags and the statement kind
  // stay as they are, so the caller sets SingleStack itself. Passing this object as other would
  // free the source first.
  FreeStacks();
  for (const auto& stack : other.stacks_) {
    stacks_.push_back(std::make_unique<TParserStack>(stack->Section()));
    stacks_.back()->CopyFrom(*stack, tokens_);
  }
}

void TQvoPreParser::ShareFrom(const TQvoPreParser& other) {
  FreeStacks();
  for (const auto& stack : other.stacks_) {
    stacks_.push_back(std::make_unique<TParserStack>(stack->Section()));
    // The queue of pointers is this stack's own, so popping here leaves other's stack at its
    // place, but a change to a token's Code is seen through both.
    stacks_.back()->ShareFrom(*stack);
  }
}

void TQvoPreParser::TruncateTo(const TQvoPreParser& other) {
  Assert(stacks_.size() == other.stacks_.size(), "Stack list counts do not match", "TQvoPreParser");
  // Equal counts mean equal places because both stacks are read from the front: if other has 4 of
  // 7 tokens left, 3 are dropped here.
  for (size_t i = 0; i < stacks_.size(); ++i) stacks_[i]->TruncateTo(other.stacks_[i]->Count());
}
