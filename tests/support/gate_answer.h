// Answers an open parents' gate as a grown-up does: the sum's digits, then the confirm key.
#pragma once

#include <string>

#include "shell/parents_gate.h"

namespace alefba::test_support {

inline void AnswerGate(ParentsGatePanel* panel, bool right = true) {
  std::string digits = std::to_string(panel->Answer() + (right ? 0 : 1));
  for (char c : digits) panel->Key(c - '0');
  panel->Confirm();
}

}  // namespace alefba::test_support
