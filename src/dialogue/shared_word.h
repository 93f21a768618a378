#pragma once

// A word that threads share without a lock: read, written and changed whole,
// each operation in one order for every thread (sequentially consistent),
// unless a weaker order is named for it. Built on the compilers' own atomic
// operations, as the standard header that offers them needs more than POSIX
// from some systems' C headers.

namespace dialogue {

enum class Order : int {
  kRelaxed = __ATOMIC_RELAXED,   // the word alone, nothing ordered around it
  kAcquire = __ATOMIC_ACQUIRE,   // a load: what was written before the store it reads is seen
  kSequenced = __ATOMIC_SEQ_CST, // one order of all such operations for every thread
};

template <typename Word> class SharedWord {
 public:
  constexpr explicit SharedWord(Word value = Word{}) : word_(value) {}
  SharedWord(const SharedWord&) = delete;
  SharedWord& operator=(const SharedWord&) = delete;

  Word Load(Order order = Order::kSequenced) const {
    return __atomic_load_n(&word_, static_cast<int>(order));
  }
  void Store(Word value, Order order = Order::kSequenced) {
    __atomic_store_n(&word_, value, static_cast<int>(order));
  }
  Word Exchange(Word value) {
    return __atomic_exchange_n(&word_, value, static_cast<int>(Order::kSequenced));
  }
  // The word before the change.
  Word Add(Word value) {
    return __atomic_fetch_add(&word_, value, static_cast<int>(Order::kSequenced));
  }
  Word Subtract(Word value) {
    return __atomic_fetch_sub(&word_, value, static_cast<int>(Order::kSequenced));
  }
  // `desired` stored if the word is `expected`, with an acquire; else false
  // (now and then even then), `expected` the word now.
  bool ChangeIf(Word& expected, Word desired) {
    return __atomic_compare_exchange_n(&word_, &expected, desired, true,
                                       static_cast<int>(Order::kAcquire),
                                       static_cast<int>(Order::kRelaxed));
  }

 private:
  // Whole words only: a 64-bit word is not aligned to 8 bytes on every
  // 32-bit system by itself.
  alignas(sizeof(Word)) Word word_;
};

} // namespace dialogue
