#pragma once

namespace kova {

// The cut between two neighbouring values: their midpoint, with as few decimals as keep it
// within a thousandth of the gap, so that a rule reads 1.7 and not 1.7000000000000002. Every
// boundary of every refinement gets one: no text formatting here.
double cutBetween(double below, double above);

} // namespace kova
