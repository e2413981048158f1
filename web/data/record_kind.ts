// A submission_requests row is either a request sent to a company or a
// receipt recorded when documents arrived without a request.

export function isReceiptRecord(row: { record_kind?: string | null } | null | undefined): boolean {
  return row?.record_kind === 'receipt';
}

/** The rows that are requests proper. */
export function sentRequestsOnly<T extends { record_kind?: string | null }>(rows: readonly T[]): T[] {
  return rows.filter((r) => !isReceiptRecord(r));
}
