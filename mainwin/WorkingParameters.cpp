// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwin/WorkingParameters.h"

#include "platform/Registry.h"

#include <algorithm>
#include <cstring>

// Serializes the settings record as a length-prefixed signature followed by a length-prefixed raw
// copy of the record, and moves that stream to and from two values of the settings store. Saving
// writes into a memory stream and stores the byte count and then the bytes. Loading parses the
// bytes only when the stored count matches their size, and otherwise falls back to defaults built
// from the current window placement. The assertion keeps the signature constant, less its
// terminator, the same length as the one written and compared.
static_assert(sizeof(WorkingParametersSignature) - 1 == WorkingParametersSignatureLength);

bool WriteWorkingParameters(TStream& stream, const TConfigSettings& settings) {
    return stream.WriteInt32(WorkingParametersSignatureLength) &&
           stream.Write(WorkingParametersSignature, WorkingParametersSignatureLength) &&
           stream.WriteInt32(static_cast<int32_t>(sizeof(settings))) &&
           stream.Write(&settings, sizeof(settings));
}

bool ReadWorkingParameters(TStream& stream, TConfigSettings& settings, const TConfigSettings& defaults) {
    int32_t signatureLength = 0;
    char signature[WorkingParametersSignatureLength];
    // The length is checked before the signature is read, so a stream that starts with some other
    // length fails without reading signature bytes.
    if (!stream.ReadInt32(signatureLength) || signatureLength != WorkingParametersSignatureLength ||
        !stream.Read(signature, sizeof(signature)) ||
        std::memcmp(signature, WorkingParametersSignature, sizeof(signature)) != 0)
        return false;

    int32_t recordLength = 0;
    // Bounding the length by what remains makes a corrupt length fail here rather than partway
    // through a read or a seek.
    if (!stream.ReadInt32(recordLength) || recordLength < 0 || uint64_t(recordLength) > stream.Remaining())
        return false;

    // The read goes into a copy of the defaults, so a short record keeps defaults in the fields
    // past its end.
    TConfigSettings record = defaults;
    const std::size_t taken = std::min<std::size_t>(std::size_t(recordLength), sizeof(record));
    if (taken != 0 && !stream.Read(&record, taken))
        return false;
    const uint64_t skipped = uint64_t(recordLength) - taken;
    if (skipped != 0 && !stream.Seek(stream.Position() + skipped))
        return false;
    // The caller's record is assigned only here; every earlier return leaves it untouched.
    settings = record;
    return true;
}

bool LoadWorkingParameters(TConfigSettings& settings, const TWindowPlacement& currentPlacement) {
    const TConfigSettings defaults = DefaultConfigSettings(currentPlacement);
    const int storedSize = platform::ReadRegInteger(QString(), SettingsNames::ConfigSettingsSize, 0);
    if (storedSize > 0) {
        const std::optional<QByteArray> bytes =
            platform::ReadRegBinaryValue(QString(), SettingsNames::ConfigSettings);
        // A count that disagrees with the bytes read counts as a missing value, and the defaults
        // are used.
        if (bytes && bytes->size() == storedSize) {
            TMemoryStream stream(bytes->constData(), static_cast<std::size_t>(bytes->size()));
            if (ReadWorkingParameters(stream, settings, defaults))
                return true;
        }
    }
    settings = defaults;
    return false;
}

bool SaveWorkingParameters(const TConfigSettings& settings) {
    TMemoryStream stream;
    if (!WriteWorkingParameters(stream, settings))
        return false;
    const std::vector<uint8_t>& bytes = stream.Data();
    // Both values are attempted even when the first reports failure: the
    // write that repairs a store whose old content could not be parsed also
    // reports failure, yet it did write.
    const bool sizeWritten = platform::WriteRegInteger(QString(), SettingsNames::ConfigSettingsSize,
                                                       static_cast<int>(bytes.size()));
    const bool bytesWritten =
        platform::WriteRegBinary(QString(), SettingsNames::ConfigSettings, bytes.data(), bytes.size());
    // Succeeds only when both writes report success.
    return sizeWritten && bytesWritten;
}
