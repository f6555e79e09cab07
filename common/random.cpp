#include "random.h"

namespace kx {

RandState RAND;

}  // namespace kx
