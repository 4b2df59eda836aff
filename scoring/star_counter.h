// The star map's total: adds up the stars of all 56 levels ("c1" to "c56") when its scene
// starts and draws the total with digit pictures in up to three slots (ones, tens, hundreds),
// moving the digit holders to the anchors of a one-, two- or three-digit layout.
#pragma once

#include <array>
#include <vector>

#include "engine/core/behaviour.h"
#include "scoring/scoring_common.h"

namespace alefba {

class StarCounter : public Behaviour {
 public:
  static void Declare(Declarer<StarCounter>& d);
  std::array<int, kLevelCount> starC{};  // the stars read from "c1" to "c56"
  int Finalstarcount1 = 0;               // levels 1 to 28
  int Finalstarcount2 = 0;               // levels 29 to 56
  int Finalstarcount = 0;                // all 56
  std::vector<TemplateRef> number;       // digit pictures, index = digit 0 to 9
  std::vector<ObjectRef> field;          // digit slots: 0 ones, 1 tens, 2 hundreds
  std::vector<ObjectRef> activeObj;      // the digit copies made in the slots
  int scores = 0;                        // the number drawn: the scene's value plus the star total
  int numberplace = 0;  // 0 one digit, 1 two, 2 three (the scene's until a total above 0)
  ObjectRef yekan, dahgan, sadgan;             // holders of the ones, tens and hundreds digits
  ObjectRef one, two, three, four, five, six;  // anchors of the three layouts

  void Start() override;
  std::string CheckFields() const override;

 private:
  void increase();
  void setvalue(int value);
  void print(int slot, int digit);
};

}  // namespace alefba
