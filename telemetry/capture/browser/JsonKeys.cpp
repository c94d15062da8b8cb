// The keys and names the browser message targets compare with, interned in the parser's string pool.
#include "telemetry/capture/browser/JsonKeys.h"

namespace telemetry {

// Interns one key and files its id in the fixed table that find probes, so a later lookup of that
// text needs no access to the pool. It runs from the constructor's initializer list, once per key.
uint32_t JsonKeys::add(StringPool& pool, std::string_view key)
{
    const uint32_t interned = internString(pool, key);
    const ShortTextWords words = shortTextWords(key);
    // The slot comes from the same words and length that find computes, so both start probing at
    // the same place.
    uint32_t slot = slotOf(words, key.size());
    // Stops at a free slot or at the key's own, so adding a text twice rewrites one entry. The
    // mask wraps slot 255 to 0. The 64 keys leave most of the 256 slots free, which ends this loop
    // and the one in find.
    while (table_[slot].id != 0 && table_[slot].id != interned)
        slot = (slot + 1) & tableMask;
    // The pool's copy of the text is kept because find compares it for keys over 16 bytes, such as
    // the 17 of "usedHeapSizeDelta".
    table_[slot] = {words.head, words.tail, pool.getString(interned), uint32_t(key.size()), interned};
    return interned;
}

// Members are initialized in declaration order, whatever the order here: table_ must come before
// the ids, whose add calls fill it, and dataInts after them, as it copies ids already set.
JsonKeys::JsonKeys(StringPool& pool)
    : bottomUpHead(add(pool, "bottomUpHead")),
      children(add(pool, "children")),
      code(add(pool, "code")),
      columnNumber(add(pool, "columnNumber")),
      counters(add(pool, "counters")),
      data(add(pool, "data")),
      endLine(add(pool, "endLine")),
      endTime(add(pool, "endTime")),
      error(add(pool, "error")),
      frameId(add(pool, "frameId")),
      functionName(add(pool, "functionName")),
      head(add(pool, "head")),
      header(add(pool, "header")),
      height(add(pool, "height")),
      id(add(pool, "id")),
      idleTime(add(pool, "idleTime")),
      length(add(pool, "length")),
      lineNumber(add(pool, "lineNumber")),
      method(add(pool, "method")),
      params(add(pool, "params")),
      profile(add(pool, "profile")),
      addProfileHeader(add(pool, "Profiler.addProfileHeader")),
      record(add(pool, "record")),
      requestId(add(pool, "requestId")),
      result(add(pool, "result")),
      scriptLine(add(pool, "scriptLine")),
      scriptName(add(pool, "scriptName")),
      selfTime(add(pool, "selfTime")),
      singleShot(add(pool, "singleShot")),
      stackTrace(add(pool, "stackTrace")),
      startLine(add(pool, "startLine")),
      startTime(add(pool, "startTime")),
      timeout(add(pool, "timeout")),
      timerId(add(pool, "timerId")),
      eventRecorded(add(pool, "Timeline.eventRecorded")),
      title(add(pool, "title")),
      type(add(pool, "type")),
      uid(add(pool, "uid")),
      url(add(pool, "url")),
      usedHeapSize(add(pool, "usedHeapSize")),
      usedHeapSizeDelta(add(pool, "usedHeapSizeDelta")),
      width(add(pool, "width")),
      x(add(pool, "x")),
      idle(add(pool, "(idle)")),
      program(add(pool, "(program)")),
      y(add(pool, "y")),
      idleFunction(add(pool, "JS*,,0,,(idle)")),
      programFunction(add(pool, "JS*,,0,,(program)")),
      memTotal(add(pool, ".mem.total")),
      memUsed(add(pool, ".mem.used")),
      args(add(pool, "args")),
      cat(add(pool, "cat")),
      className(add(pool, "class")),
      name(add(pool, "name")),
      ph(add(pool, "ph")),
      pid(add(pool, "pid")),
      srcFile(add(pool, "src_file")),
      srcFunc(add(pool, "src_func")),
      tid(add(pool, "tid")),
      ts(add(pool, "ts")),
      traceEvents(add(pool, "traceEvents")),
      id2(add(pool, "id2")),
      local(add(pool, "local")),
      global(add(pool, "global")),
      dataInts{lineNumber, scriptLine, timerId, x, y, width, height, timeout, singleShot, requestId,
               usedHeapSize, usedHeapSizeDelta, length, startLine, endLine}
{
}

}
