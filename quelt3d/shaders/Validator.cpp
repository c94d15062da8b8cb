// The Vuld validator: header, per-instruction and per-operand rules, in the order the codes rank.
#include "quelt3d/shaders/Validator.h"

#include "quelt3d/shaders/VuldFormat.h"
#include "quelt3d/shaders/VuldOpcodes.h"

#include <cstring>

namespace quelt3d::shaders {

namespace {

using namespace vuldErrors;

// Checks a Vuld program in one forward pass and stops at the first broken rule by throwing its
// code as an int. The header comes first, because it fixes the program type and the register
// limits that the later checks read. Each token then has its sources checked, next the rules that
// join its operands, and last its destination. The pass carries forward which temporary and output
// components were written and which properties each sampler was first used with. The caller's
// record is updated before each check, so it still names the place after the throw.
[[noreturn]] void fail(int code) { throw code; }

// Holds the state of a single pass over one program. The bytes and the record are held by pointer
// and reference, so both must outlive the object. A second run() on the same object would start
// with the temporaries, outputs and samplers of the first already marked, so make a new object for
// each program.
class Validation {
public:
    Validation(const std::uint8_t* bytes, std::size_t length, bool internal, std::uint32_t highest,
        ValidationRecord& record)
        : bytes_(bytes), length_(length), internal_(internal), highest_(highest), record_(record)
    {
    }

    void run();

private:
    void checkHeader();
    void checkInstruction(const std::uint8_t* token);
    void checkSource(const std::uint8_t* operand, std::uint8_t flags);
    void checkIndirect(const SourceOperand& source, std::uint8_t flags);
    void checkDirect(const SourceOperand& source, std::uint8_t flags);
    void checkTemporaryRead(std::uint16_t number, std::uint8_t components);
    void checkDestination(const DestinationOperand& destination);
    void checkBounds(std::uint8_t type, std::uint32_t number) const;
    void checkSampler(const SamplerOperand& sampler) const;
    void noteWrite(const DestinationOperand& destination);
    void noteSampler(const std::uint8_t* operand);
    // Internal types run from 17 to 22, so they pass only under the limit of 32. In other programs
    // they count as reserved bits.
    std::uint8_t typeLimit() const { return internal_ ? 32 : 16; }
    bool isVertex() const { return programType_ == vertexProgram; }
    bool isFragment() const { return programType_ == fragmentProgram; }

    const std::uint8_t* bytes_;
    std::size_t length_;
    bool internal_;
    std::uint32_t highest_;
    ValidationRecord& record_;
    std::uint8_t programType_ = 0;
    // Null until checkHeader() has accepted the version and type; checkBounds() dereferences it
    // without a test, so the header must be checked first.
    const VuldLimits* limits_ = nullptr;
    // One mask per temporary, bit 0 for x to bit 3 for w. The size must cover the largest
    // temporary limit in the version table, which is 8.
    std::uint8_t temporariesWritten_[8] = {};
    std::uint8_t outputWritten_ = 0;
    // The raw 8 operand bytes of the first use of each sampler, meaningful only where samplerUsed_
    // is set.
    std::uint8_t samplers_[8][8] = {};
    bool samplerUsed_[8] = {};
};

void Validation::run()
{
    record_.instruction = 0;
    checkHeader();
    const std::size_t count = tokenCount(length_);
    for (std::size_t k = 0; k < count; ++k) {
        // Set before the check, since a throw leaves the loop at once and the record must already
        // name this instruction.
        record_.instruction = std::int32_t(k + 1);
        checkInstruction(tokenAt(bytes_, k));
        // Tested after the instruction itself, so a broken rule in instruction 201 is reported
        // ahead of the excess over the limit of 200. Internal programs have no such limit.
        if (!internal_ && k + 1 > limits_->instructions)
            fail(tooManyTokens);
    }
}

void Validation::checkHeader()
{
    // The minimum is 7 header bytes plus one 24-byte token, 31 in all, so the fixed header reads
    // below stay in range and the loop in run() has at least one token.
    if (!bytes_ || length_ < minimumProgramSize)
        fail(programTooShort);
    if (bytes_[0] != magicByte)
        fail(wrongMagic);
    const std::uint32_t version = readU32(bytes_ + 1);
    if (version > highestVersion)
        fail(badVersion);
    if (bytes_[5] != typeMarkerByte)
        fail(badTypeMarker);
    programType_ = bytes_[6];
    if (programType_ != vertexProgram && programType_ != fragmentProgram)
        fail(badProgramType);
    // The caller's highest version can lower the row: a version 1 program checked with a highest
    // of 0 gets 7 temporaries instead of 8.
    limits_ = &limitsFor(version, highest_);
}

void Validation::checkInstruction(const std::uint8_t* token)
{
    const std::uint32_t opcode = readU32(token);
    const VuldOpcodeInfo* info = opcodeInfo(opcode);
    if (!info)
        fail(opcodeOutOfRange);
    if (!info->implemented())
        fail(opcodeNotImplemented);
    if (info->has(opcodeFlags::fragmentOnly) && isVertex())
        fail(fragmentOnlyOpcode);

    // Sources are checked before noteWrite() records the destination, so an instruction that reads
    // the temporary it writes needs an earlier instruction to have written it.
    checkSource(token + 8, info->source[0]);
    checkSource(token + 16, info->source[1]);

    const Instruction instruction = decodeInstruction(token);
    const SourceOperand& first = instruction.source[0];
    const SourceOperand& second = instruction.source[1];
    if (info->sourceCount() == 2) {
        if (first.type == constantRegister && second.type == constantRegister)
            fail(bothConstants);
        // The identity swizzle is required even where another swizzle would select equal values,
        // as the comparison is on the byte.
        if (info->has(opcodeFlags::unswizzledSecond) && second.swizzle != identitySwizzle)
            fail(secondSwizzled);
    } else if (info->sourceCount() == 1 && !internal_ && opcode != opMov && first.type == constantRegister) {
        // One constant as the sole source is refused as well, because the result could be computed
        // beforehand. A plain move is exempt, and so are internal programs.
        fail(bothConstants);
    }
    if (info->sourceCount() == 2 && !info->samplesTexture() && first.isIndirect() && second.isIndirect())
        fail(bothIndirect);

    if (info->has(opcodeFlags::noDestination)) {
        // The four destination bytes are read as one number, so a stray bit in the number, mask or
        // type is caught at once.
        if (readU32(token + 4) != 0)
            fail(destinationNotZero);
    } else {
        checkDestination(instruction.destination);
        // The mask must be exactly x, y and z: 0xF fails for including w, and 0x3 fails for
        // lacking z.
        if (info->has(opcodeFlags::maskXyz) && instruction.destination.mask != 0x7)
            fail(maskNotXyz);
        noteWrite(instruction.destination);
    }
    // checkSource() has by now required a sampler register within bounds here, so its number can
    // index the stored samplers.
    if (info->samplesTexture())
        noteSampler(token + 16);
}

void Validation::checkSource(const std::uint8_t* operand, std::uint8_t flags)
{
    if (flags == sourceFlags::unused) {
        for (int i = 0; i < 8; ++i)
            if (operand[i] != 0)
                fail(unusedNotZero);
        return;
    }
    const SourceOperand source = decodeSource(operand);
    // Samplers are handled before the generic field checks because the same bytes have another
    // layout: byte 6, the index component of an ordinary source, holds the special flags and
    // wrapping here.
    if (source.type == samplerRegister) {
        checkBounds(source.type, source.number);
        if (!isFragment())
            fail(samplerOutsideFragment);
        if (!(flags & sourceFlags::sampler))
            fail(samplerNotSecond);
        checkSampler(decodeSampler(operand));
        return;
    }
    if (flags & sourceFlags::sampler)
        fail(samplerExpected);
    // Only the top bit of the indirect byte may be set. Limiting the index component to 0 to 3
    // also keeps the shift in checkIndirect() within a four-bit mask.
    if ((source.indirect & 0x7F) || source.indexSelect > 3 || source.type >= typeLimit()
        || source.indexType >= typeLimit())
        fail(reservedBits);
    if (source.isIndirect())
        checkIndirect(source, flags);
    else
        checkDirect(source, flags);
}

void Validation::checkIndirect(const SourceOperand& source, std::uint8_t flags)
{
    if (!isVertex())
        fail(indirectOutsideVertex);
    if (source.type != constantRegister)
        fail(indirectNotConstant);
    if (flags & sourceFlags::noIndirect)
        fail(indirectNotAllowed);
    // For an indirect read the number belongs to the index register, not to the constant being
    // fetched, so it is held to the limit of the index type.
    checkBounds(source.indexType, source.number);
    switch (source.indexType) {
    case attributeRegister:
    case constantRegister:
        return;
    case temporaryRegister:
        // Only one component supplies the index: a select of 2 gives mask 0x4, so just z must have
        // been written.
        checkTemporaryRead(source.number, std::uint8_t(1u << source.indexSelect));
        return;
    default:
        if (internal_ && isInternalType(source.indexType))
            return;
        fail(badIndexType);
    }
}

void Validation::checkDirect(const SourceOperand& source, std::uint8_t flags)
{
    if (source.offset != 0 || source.indexType != 0 || source.indexSelect != 0)
        fail(directFieldsNotZero);
    const int rows = VuldOpcodeInfo::rows(flags);
    // A matrix takes consecutive registers, and each must be in range. Four rows from vertex
    // constant 125 reach 128, which fails against a limit of 128; 124 is the last start that fits.
    // The sum is 32-bit, so a number near 65535 cannot wrap to a small one.
    for (int row = 0; row < rows; ++row)
        checkBounds(source.type, std::uint32_t(source.number) + std::uint32_t(row));
    if ((flags & sourceFlags::scalar) && !isReplicate(source.swizzle))
        fail(scalarSwizzleExpected);
    switch (source.type) {
    case attributeRegister:
        if (!isVertex())
            fail(attributeReadOutsideVertex);
        return;
    case constantRegister:
        return;
    case temporaryRegister:
        checkTemporaryRead(source.number, swizzleReads(source.swizzle));
        return;
    case outputRegister:
        // No break is needed, since fail() does not return.
        fail(outputRead);
    case varyingRegister:
        if (!isFragment())
            fail(varyingReadOutsideFragment);
        return;
    default:
        if (internal_ && isInternalType(source.type))
            return;
        fail(unknownRegisterType);
    }
}

void Validation::checkTemporaryRead(std::uint16_t number, std::uint8_t components)
{
    // Callers run checkBounds() on the number first, which keeps this index inside the array.
    const std::uint8_t written = temporariesWritten_[number];
    if (written == 0)
        fail(temporaryNotWritten);
    // Internal fragment programs may read components that were not written, provided some
    // component of the register was.
    if (written == fullMask || (internal_ && isFragment()))
        return;
    // With x and y written the mask is 0x3. A read of xyyy needs 0x3 and passes, while xyzw needs
    // 0xF and fails.
    if ((components & written) != components)
        fail(componentNotWritten);
}

void Validation::checkDestination(const DestinationOperand& destination)
{
    checkBounds(destination.type, destination.number);
    if ((destination.mask & 0xF0) || destination.type >= typeLimit())
        fail(reservedBits);
    switch (destination.type) {
    case attributeRegister:
        fail(attributeWritten);
    case constantRegister:
        fail(constantWritten);
    case samplerRegister:
        fail(samplerWritten);
    case varyingRegister:
        if (isFragment())
            fail(varyingWrittenInFragment);
        break;
    case outputRegister:
        if (isFragment() && destination.mask != fullMask)
            fail(outputMasked);
        break;
    case temporaryRegister:
        break;
    default:
        if (!isInternalType(destination.type))
            fail(unknownRegisterType);
    }
    if (destination.mask == 0)
        fail(zeroWriteMask);
}

void Validation::checkBounds(std::uint8_t type, std::uint32_t number) const
{
    const VuldLimits& limits = *limits_;
    switch (type) {
    case attributeRegister:
        if (number >= limits.attributes)
            fail(attributeOutOfBounds);
        return;
    case constantRegister:
        if (number >= limits.constants(programType_))
            fail(constantOutOfBounds);
        return;
    case temporaryRegister:
        if (number >= limits.temporaries)
            fail(temporaryOutOfBounds);
        return;
    case outputRegister:
        // A vertex program has the single output 0, whatever the version; only fragment programs
        // use the limit from the table.
        if (isFragment() ? number >= limits.fragmentOutputs : number != 0)
            fail(outputOutOfBounds);
        return;
    case varyingRegister:
        if (number >= limits.varyings)
            fail(varyingOutOfBounds);
        return;
    case samplerRegister:
        if (number >= limits.samplers)
            fail(samplerOutOfBounds);
        return;
    default:
        // Internal types have no limit on their number here; whether the program may use them at
        // all is decided by typeLimit() in the callers.
        if (!isInternalType(type))
            fail(unknownRegisterType);
    }
}

void Validation::checkSampler(const SamplerOperand& sampler) const
{
    // This comes before the general wrapping test, so a cube sampler with an unknown wrapping
    // value reports the cube rule.
    if (sampler.dimension() == 1 && sampler.wrap() != 0)
        fail(cubeNotClamped);
    if (sampler.dimension() > 1)
        fail(unknownDimension);
    if (sampler.filter() > 1)
        fail(unknownFilter);
    if (sampler.mipmap() > 2)
        fail(unknownMipmap);
    if (sampler.wrap() > 1)
        fail(unknownWrapping);
    // The allowed flags are 4, or 4 and 8 together (12) for internal programs. A value of 8 in an
    // ordinary program leaves 8 after masking and fails.
    const int allowed = specialIgnoreSampler | (internal_ ? specialLegalised : 0);
    if (sampler.special() & ~allowed)
        fail(unknownSpecialFlag);
}

void Validation::noteWrite(const DestinationOperand& destination)
{
    if (destination.type == outputRegister) {
        // Fragment outputs must use the full mask, so a second output write overlaps the first and
        // is refused.
        if (isFragment() && (outputWritten_ & destination.mask))
            fail(outputWrittenTwice);
        outputWritten_ |= destination.mask;
    } else if (destination.type == temporaryRegister) {
        temporariesWritten_[destination.number] |= destination.mask;
    }
}

void Validation::noteSampler(const std::uint8_t* operand)
{
    constexpr int specialByte = 6;
    const std::uint16_t number = readU16(operand);
    std::uint8_t* stored = samplers_[number];
    if (!samplerUsed_[number]) {
        samplerUsed_[number] = true;
        std::memcpy(stored, operand, 8);
        return;
    }
    for (int i = 0; i < 8; ++i) {
        // The low four bits of byte 6 are the special flags, which may differ between uses; the
        // wrapping in the high four may not. 0x10 against 0x14 passes, 0x10 against 0x00 fails.
        const std::uint8_t ignored = i == specialByte ? 0x0F : 0x00;
        if ((stored[i] ^ operand[i]) & ~ignored)
            fail(samplerPropertiesDiffer);
    }
    // The flags of all uses gather in the stored copy, so 0x10 followed by 0x14 leaves 0x14.
    stored[specialByte] |= operand[specialByte] & 0x0F;
}

}

bool ValidateProgram(const std::uint8_t* bytes, std::size_t length, bool internal, std::uint32_t highest,
    ValidationRecord& record)
{
    // The object is a temporary that lives for this one call. A broken rule leaves as an
    // exception, so the return below is reached only by a valid program.
    Validation(bytes, length, internal, highest, record).run();
    return true;
}

}
