// One visitor from several lambdas, for std::visit over the call variants.
#pragma once

namespace tessaloran {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace tessaloran
