/*
 * Rank 0 sends the outcome of each read, errors and end included, to the other ranks before
 * returning it. The receiver replays those outcomes to its own reader, splitting a piece where the
 * reader asks for less.
 */
#include "mpi/deck_relay.h"

#include <cerrno>
#include <cstring>

#include "mpi/comm.h"
#include "mpi/messages.h"

namespace dk::mpi {

long DeckSender::read(char* buf, std::size_t n) {
  DeckPiece piece;
  piece.got = fd_.read(buf, n);
  piece.error = piece.got < 0 ? errno : 0;
  if (piece.got > 0) piece.bytes.assign(buf, static_cast<std::size_t>(piece.got));
  const std::string bytes = encode(piece);
  for (int r = 1; r < ranks_; ++r) send(r, kDeckPiece, bytes);
  // The sends in between may change errno, so the read's own value is put back.
  errno = piece.error;
  return piece.got;
}

long DeckReceiver::read(char* buf, std::size_t n) {
  if (left_.empty()) {
    const Message m = receive(0, kAnyTag);
    if (m.tag == kEnd) throw JobEnded{decode_status(m.bytes)};
    if (m.tag != kDeckPiece) abort_job("the deck's relay out of step");
    DeckPiece piece = decode_piece(m.bytes);
    if (piece.got <= 0) {
      errno = piece.error;
      return piece.got;
    }
    left_ = std::move(piece.bytes);
  }
  // A piece of 100 bytes read 60 at a time gives 60, then 40 without another message.
  const std::size_t take = n < left_.size() ? n : left_.size();
  std::memcpy(buf, left_.data(), take);
  left_.erase(0, take);
  return static_cast<long>(take);
}

}  // namespace dk::mpi
