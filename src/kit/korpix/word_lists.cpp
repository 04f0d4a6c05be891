// Reading lemma lists and stop lists.
#include "kit/korpix/word_lists.h"

#include <vector>

#include "kit/common/tool.h"
#include "kit/korpix/corpus.h"
#include "kit/korpix/korpix.h"
#include "kit/korpix/query.h"

namespace korpix {
namespace {

std::string trimmed(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return "";
  const size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

}  // namespace

std::shared_ptr<const Lemmas> Lemmas::read(const std::string& name, bool fold) {
  auto l = std::make_shared<Lemmas>();
  auto as = [&](std::string w) { return fold ? foldCase(w) : w; };
  const char* const kForm = "not a headword and its forms (be -> am, are, is)";
  forEachItem("@" + name, [&](std::string_view raw, uint64_t) {
    const std::string line = asUtf8(raw);
    size_t cut = line.find("->"), skip = 2;
    if (cut == std::string::npos) cut = line.find('\t'), skip = 1;
    if (cut == std::string::npos) throw kit::Failure(trimmed(line), kForm, 2);
    const std::string head = trimmed(std::string_view(line).substr(0, cut));
    std::vector<std::string> forms;
    std::string_view rest = std::string_view(line).substr(cut + skip);
    for (size_t at = 0; at <= rest.size();) {
      size_t comma = rest.find(',', at);
      if (comma == std::string_view::npos) comma = rest.size();
      forms.push_back(trimmed(rest.substr(at, comma - at)));
      at = comma + 1;
    }
    if (!isOneWord(head)) throw kit::Failure(trimmed(line), kForm, 2);
    for (const auto& f : forms)
      if (!isOneWord(f)) throw kit::Failure(f.empty() ? trimmed(line) : f, kForm, 2);
    const std::string h = as(head);
    forms.push_back(head);
    for (const auto& f : forms) {
      auto [it, fresh] = l->head_.emplace(as(f), h);
      if (!fresh && it->second != h)
        throw kit::Failure(f, "a form of " + it->second + " already", 2);
    }
    l->heads_.insert(h);
  });
  return l;
}

const std::string* Lemmas::headOf(std::string_view w) const {
  auto it = head_.find(std::string(w));
  return it == head_.end() ? nullptr : &it->second;
}

std::shared_ptr<const StopWords> readStopList(const std::string& name, const Options& o) {
  auto s = std::make_shared<StopWords>();
  forEachItem("@" + name, [&](std::string_view raw, uint64_t) {
    const std::string w = trimmed(asUtf8(raw));
    if (!isOneWord(w)) throw kit::Failure(w, "not a single word", 2);
    s->insert(compared(o, w));
  });
  return s;
}

bool isStop(const Options& o, std::string_view w) {
  return o.stop && o.stop->count(std::string(w)) != 0;
}

}  // namespace korpix
