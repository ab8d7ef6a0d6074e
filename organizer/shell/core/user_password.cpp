// Salted password digests of the users table.
#include "organizer/shell/core/user_password.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QString>

namespace {

constexpr const char kScheme[] = "pbkdf2-sha256";
// Each stored text carries its own count, so raising this leaves older digests matching; above
// kMaxIterations, new digests would be refused.
constexpr int kIterations = 100000;
constexpr int kPasswordSaltBytes = 16;
// A match demands exactly this length, so changing it would make every digest already stored fail,
// whereas the salt may have any length but zero.
constexpr int kDigestBytes = 32;
// Stored iteration counts beyond this are refused rather than computed.
constexpr int kMaxIterations = 10000000;

QByteArray Derive(const std::string& password, const QByteArray& salt, int iterations) {
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                            QByteArray::fromStdString(password), salt,
                                            iterations, kDigestBytes);
}

// Compares every byte, so the time taken does not tell where two digests differ.
bool SameBytes(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  // Differences are gathered with OR, so a later equal byte cannot clear an earlier mismatch.
  unsigned char difference = 0;
  for (qsizetype i = 0; i < a.size(); ++i)
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace

std::string HashUserPassword(const std::string& password) {
  QByteArray salt(kPasswordSaltBytes, '\0');
  QRandomGenerator::system()->generate(salt.begin(), salt.end());
  const QByteArray digest = Derive(password, salt, kIterations);
  return std::string(kScheme) + "$" + std::to_string(kIterations) + "$" +
         salt.toBase64().toStdString() + "$" + digest.toBase64().toStdString();
}

bool UserPasswordMatches(const std::string& password, const std::string& stored) {
  // Base64 has no '$', so a well-formed text splits into exactly four parts; an empty one gives a
  // single part and is refused.
  const QList<QByteArray> parts = QByteArray::fromStdString(stored).split('$');
  if (parts.size() != 4 || parts[0] != kScheme) return false;
  bool number = false;
  const int iterations = parts[1].toInt(&number);
  // The range is checked before Derive runs, so a count of 20000000 costs no computing; a number
  // too big for int, such as 99999999999, already leaves number false.
  if (!number || iterations < 1 || iterations > kMaxIterations) return false;
  const auto salt = QByteArray::fromBase64Encoding(parts[2], QByteArray::AbortOnBase64DecodingErrors);
  const auto digest = QByteArray::fromBase64Encoding(parts[3], QByteArray::AbortOnBase64DecodingErrors);
  if (!salt || !digest || salt.decoded.isEmpty() || digest.decoded.size() != kDigestBytes)
    return false;
  return SameBytes(Derive(password, salt.decoded, iterations), digest.decoded);
}
