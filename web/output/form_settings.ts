// The document form settings in the database: the durable copy of the form
// options and the active form standard, which the browser storage mirrors
// for the first screen. Reads and writes run one after another, and a load
// never overwrites a change the user made while it waited.
import { getSetting } from '../data/db_requests';
import {
  activeFormStandardId,
  formOptions,
  isFormStandardId,
  onFormOptionsChange,
  onFormStandardChange,
  replaceFormOptions,
  setActiveFormStandard,
} from './form_options';
import { setSettings } from '../data/settings_batch';

export const FORM_SETTING_OPTIONS = 'form.options';
export const FORM_SETTING_STANDARD = 'form.standard';

let queue: Promise<unknown> = Promise.resolve();
let changes = 0;
let subscribed = false;

/** Runs after everything queued before it, whether that failed or not. */
function enqueue<T>(work: () => Promise<T>): Promise<T> {
  const run = queue.then(work, work);
  queue = run.catch(() => undefined);
  return run;
}

async function writeBoth(): Promise<void> {
  await setSettings([
    [FORM_SETTING_OPTIONS, JSON.stringify(formOptions())],
    [FORM_SETTING_STANDARD, activeFormStandardId()],
  ]);
}

function subscribeOnce(): void {
  if (subscribed) return;
  subscribed = true;
  const saveAfterChange = (message: string) => () => {
    changes += 1;
    enqueue(writeBoth).catch((e: unknown) => console.error(message, e));
  };
  onFormOptionsChange(saveAfterChange('書類の設定を保存できませんでした'));
  onFormStandardChange(saveAfterChange('様式の種類を保存できませんでした'));
}

function readStoredOptions(text: string | null): object | null {
  if (text === null) return null;
  try {
    const parsed: unknown = JSON.parse(text);
    return typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed) ? parsed : null;
  } catch {
    return null;
  }
}

/**
 * Takes the stored settings into the stores (without change notices). When
 * either is missing or unreadable, both are written back from the stores.
 */
export function loadFormSettings(): Promise<void> {
  subscribeOnce();
  const mark = changes;
  return enqueue(async () => {
    if (changes !== mark) return;
    const optionsText = await getSetting(FORM_SETTING_OPTIONS);
    const standard = await getSetting(FORM_SETTING_STANDARD);
    if (changes !== mark) return;
    const options = readStoredOptions(optionsText);
    if (options) replaceFormOptions(options);
    if (isFormStandardId(standard)) setActiveFormStandard(standard, true);
    if (!options || !isFormStandardId(standard)) await writeBoth();
  });
}

/** Writes both settings from the stores now (after anything already queued). */
export function saveFormSettingsNow(): Promise<void> {
  subscribeOnce();
  return enqueue(writeBoth);
}
