// The one form a master page shows above its list: what it edits (nothing for
// a new entry), the button that opened it (the focus goes back there), and the
// save that writes it, reads the list again and closes it.
import { useRef, useState } from 'react';
import type { ReplaceGuard } from './MasterForm';
import { useOpenerFocus } from './MasterPage';

/** The guard's slot of the page's form. */
export const FORM_SLOT = 'form';

export interface ShownForm<T> {
  /** The record edited; null for a new entry. */
  of: T | null;
  /** New for each opening, so a form opened again starts afresh. */
  key: number;
}

export interface PageForm<T> {
  shown: ShownForm<T> | null;
  /** True while the form's input is being written. */
  saving: boolean;
  /** Opens the form for `of` (null: a new entry); over unsaved input the guard asks first. */
  open: (of: T | null) => void;
  /** Closes without saving, the focus back on the opener. */
  cancel: () => void;
  /** Closes the form, without moving the focus, when it edits a record `gone` names (deleted). */
  drop: (gone: (of: T) => boolean) => void;
  /**
   * Writes the form through `write`, then closes that form and reads the list
   * again; resolves true once the list is read, false when a save was already
   * running. A failed write rejects and leaves the form open with its input.
   */
  save: (write: (of: T | null) => Promise<void>) => Promise<boolean>;
}

/**
 * A clerk may press 追加 or 編集 right after saving, while the write is still
 * on its way: that press waits for the write instead of acting on a form about
 * to close. Once saved, the form closes and the asked one opens, without a
 * question about input that is no longer unsaved, and the focus stays in it;
 * if the write failed, the form stays and replacing it asks as always.
 */
export function usePageForm<T>(reload: () => Promise<void>, guard?: ReplaceGuard): PageForm<T> {
  const [shown, setShown] = useState<ShownForm<T> | null>(null);
  // What is shown as of the last call, for a save whose write ends later.
  const current = useRef<ShownForm<T> | null>(null);
  const keys = useRef(0);
  const [saving, setSaving] = useState(false);
  const writing = useRef(false);
  const asked = useRef<{ of: T | null; from: HTMLElement | null } | null>(null);
  const opener = useOpenerFocus();

  const show = (next: ShownForm<T> | null) => {
    current.current = next;
    setShown(next);
  };
  const openNow = (of: T | null, from: HTMLElement | null) => {
    opener.remember(from);
    keys.current += 1;
    show({ of, key: keys.current });
  };
  const replace = (run: () => void) => (guard ? guard.replace(FORM_SLOT, run) : run());

  const open = (of: T | null) => {
    const from = document.activeElement as HTMLElement | null;
    if (writing.current) {
      asked.current = { of, from };
      return;
    }
    replace(() => openNow(of, from));
  };

  const cancel = () => {
    show(null);
    opener.restore();
  };

  const drop = (gone: (of: T) => boolean) => {
    const of = current.current?.of;
    if (of !== null && of !== undefined && gone(of)) show(null);
  };

  const save = async (write: (of: T | null) => Promise<void>) => {
    if (writing.current) return false;
    writing.current = true;
    setSaving(true);
    const saved = current.current;
    try {
      await write(saved?.of ?? null);
    } catch (e) {
      const next = asked.current;
      asked.current = null;
      if (next) replace(() => openNow(next.of, next.from));
      throw e;
    } finally {
      writing.current = false;
      setSaving(false);
    }
    const reloading = reload();
    const next = asked.current;
    asked.current = null;
    // Closed by キャンセル meanwhile, nothing is left to close.
    if (saved !== null && current.current?.key === saved.key) {
      guard?.forget(FORM_SLOT);
      show(null);
    }
    if (next) openNow(next.of, next.from);
    else opener.restore(reloading);
    await reloading;
    return true;
  };

  return { shown, saving, open, cancel, drop, save };
}
