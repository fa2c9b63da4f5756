// What the cryptbox figures measure against: the same key and message for every run,
// and raw mbed TLS DES-ECB over them, key schedule included (the limit Descrypt has).
#pragma once

#include <mbedtls/des.h>

#include <cstddef>
#include <vector>

namespace bench {

inline constexpr char kKeyText[] = "12345678";
inline constexpr unsigned char kKeyBytes[8] = {0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0};

inline std::vector<char> Message(std::size_t size) {
  std::vector<char> message(size);
  for (std::size_t i = 0; i < size; ++i) message[i] = static_cast<char>(i * 131 + 7);
  return message;
}

// direction: MBEDTLS_DES_ENCRYPT or MBEDTLS_DES_DECRYPT; size a multiple of 8.
inline void MbedDesEcb(int direction, const unsigned char *in, std::size_t size, unsigned char *out) {
  mbedtls_des_context ctx;
  mbedtls_des_init(&ctx);
  if (direction == MBEDTLS_DES_ENCRYPT)
    mbedtls_des_setkey_enc(&ctx, kKeyBytes);
  else
    mbedtls_des_setkey_dec(&ctx, kKeyBytes);
  for (std::size_t i = 0; i < size; i += 8) mbedtls_des_crypt_ecb(&ctx, in + i, out + i);
  mbedtls_des_free(&ctx);
}

}  // namespace bench
