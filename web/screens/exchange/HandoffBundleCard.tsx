// One hand-off from Pellumo: its items with their verified thumbnails, where
// each item goes, and the import of the whole hand-off.
import { useEffect, useMemo, useRef, useState } from 'react';
import { Download, LoaderCircle, TriangleAlert } from 'lucide-react';
import type { CompanyRecord, ProjectRecord, WorkerRecord } from '../../data/records';
import { isRetired } from '../../data/retirement';
import { action } from '../ui/buttons';
import { describeError } from '../../core/errors';
import { applyTerminology } from '../../core/terminology';
import { useToast } from '../ui/Toast';
import { importHandoffFiles, readHandoffFile } from '../../exchange/handoff_import';
import {
  defaultPhotoTarget,
  findWorkerCandidates,
  formatHandoffDate,
  formatHandoffTime,
  type HandoffBundle,
  type HandoffItem,
} from '../../exchange/handoff_manifest';
import type { HandoffImportChoices } from '../../exchange/handoff_store';
import { linkedProjectOf } from '../../exchange/handoff_store';
import {
  HANDOFF_FORMATS,
  PHOTO_ATTACH_TARGETS,
  RECEIVE_TEXTS as T,
  brokenHandoffText,
  importFailedCardText,
  importFailedToast,
  importedText,
} from '../../exchange/handoff_texts';
import { makeThumbnail } from '../../exchange/handoff_thumbnails';
import { SelectBox } from '../ui/SelectBox';

export interface HandoffBundleCardProps {
  bundle: HandoffBundle;
  workers: readonly WorkerRecord[];
  companies: readonly CompanyRecord[];
  projects: readonly ProjectRecord[];
  onImported: () => void;
}

type CopyChoice = { workerId: number | null; companyId: number | null };

const workerLabel = (w: WorkerRecord) => `${w.last_name} ${w.first_name}（${w.company_name ?? ''}）`;

function CopyTargetSelect({
  item,
  choice,
  workers,
  companies,
  onChange,
}: {
  item: HandoffItem;
  choice: CopyChoice;
  workers: readonly WorkerRecord[];
  companies: readonly CompanyRecord[];
  onChange: (c: CopyChoice) => void;
}) {
  const { candidates } = useMemo(() => findWorkerCandidates(item.person_name, workers), [item.person_name, workers]);
  // The whole worker list is built only once the chooser is first used: a
  // hand-off of many items against thousands of workers would stall the card.
  const [full, setFull] = useState(false);
  const others = useMemo(() => {
    if (!full) return workers.filter((w) => w.id === choice.workerId && !candidates.includes(w));
    const ids = new Set(candidates.map((w) => w.id));
    return workers.filter((w) => !ids.has(w.id) && !isRetired(w));
  }, [full, workers, candidates, choice.workerId]);
  const value = choice.workerId !== null ? `w${choice.workerId}` : choice.companyId !== null ? `c${choice.companyId}` : '';
  const change = (v: string) => {
    if (v.startsWith('w')) {
      const w = workers.find((x) => x.id === Number(v.slice(1)));
      onChange({ workerId: w?.id ?? null, companyId: w?.company_id ?? null });
    } else if (v.startsWith('c')) onChange({ workerId: null, companyId: Number(v.slice(1)) });
    else onChange({ workerId: null, companyId: null });
  };
  const hint = candidates.length === 1 ? T.oneCandidate : candidates.length === 0 ? T.noCandidate : T.severalCandidates;
  const id = `copy-target-${item.id}`;
  return (
    <div className="space-y-1">
      <label htmlFor={id} className="block text-xs font-medium text-gray-700">
        {T.copyTarget}
      </label>
      <SelectBox
        id={id}
        value={value}
        onFocus={() => setFull(true)}
        onMouseDown={() => setFull(true)}
        onChange={(e) => change(e.target.value)}
        aria-describedby={`${id}-hint`}
        className="w-full max-w-md rounded-md border border-gray-300 bg-white px-2 py-1.5 text-sm"
      >
        <option value="">{T.chooseCopyTarget}</option>
        <optgroup label={T.workersGroup}>
          {candidates.map((w) => (
            <option key={w.id} value={`w${w.id}`}>
              {T.candidateMark}
              {workerLabel(w)}
            </option>
          ))}
          {others.map((w) => (
            <option key={w.id} value={`w${w.id}`}>
              {workerLabel(w)}
            </option>
          ))}
        </optgroup>
        <optgroup label={T.companiesGroup}>
          {companies.map((c) => (
            <option key={c.id} value={`c${c.id}`}>
              {c.company_name}
            </option>
          ))}
        </optgroup>
      </SelectBox>
      <p id={`${id}-hint`} className="text-xs text-gray-600">
        {hint}
      </p>
    </div>
  );
}

function itemLine(item: HandoffItem, copies: boolean): string {
  return copies ? `${item.doc_type} ／ ${item.person_name || T.noPerson}` : `${item.scene} ／ ${item.title || T.noTitle}`;
}

function itemDetails(item: HandoffItem): string {
  let s = `撮影日：${formatHandoffDate(item.taken_at)}`;
  if (item.expiry_date) s += ` ／ 有効期限：${item.expiry_date}`;
  if (item.company_name) s += ` ／ ${item.company_name}`;
  if (item.note) s += ` ／ ${item.note}`;
  return s;
}

export function HandoffBundleCard({ bundle, workers, companies, projects, onImported }: HandoffBundleCardProps) {
  const { toast } = useToast();
  const manifest = bundle.manifest;
  const copies = manifest?.format === HANDOFF_FORMATS.copy;
  const [copyChoices, setCopyChoices] = useState<Record<string, CopyChoice>>(() => {
    const out: Record<string, CopyChoice> = {};
    if (manifest && copies) {
      for (const item of manifest.items) {
        const { selectedId } = findWorkerCandidates(item.person_name, workers);
        const w = selectedId !== null ? workers.find((x) => x.id === selectedId) : undefined;
        out[item.id] = { workerId: w?.id ?? null, companyId: w?.company_id ?? null };
      }
    }
    return out;
  });
  const [photoTargets, setPhotoTargets] = useState<Record<string, string>>(() =>
    Object.fromEntries((manifest && !copies ? manifest.items : []).map((item) => [item.id, defaultPhotoTarget(item)])),
  );
  const [projectId, setProjectId] = useState<number | null>(null);
  const [thumbs, setThumbs] = useState<Record<string, string[]>>({});
  const [verified, setVerified] = useState(false);
  const [verifyError, setVerifyError] = useState<string | null>(null);
  const [running, setRunning] = useState(false);
  const runningRef = useRef(false);
  const [importError, setImportError] = useState<string | null>(null);

  useEffect(() => {
    if (!manifest?.project) return;
    let current = true;
    linkedProjectOf(manifest.project.uuid).then(
      (linked) => {
        if (!current) return;
        if (linked !== null && projects.some((p) => p.id === linked)) setProjectId(linked);
        else if (projects.length === 1) setProjectId(projects[0].id);
      },
      () => {
        if (current && projects.length === 1) setProjectId(projects[0].id);
      },
    );
    return () => {
      current = false;
    };
  }, [manifest, projects]);

  useEffect(() => {
    if (!manifest) return;
    let current = true;
    const urls: string[] = [];
    setThumbs({});
    setVerified(false);
    setVerifyError(null);
    void (async () => {
      try {
        // One photo at a time: read, verify, shrink to a thumbnail, let go.
        for (const item of manifest.items) {
          for (const file of item.files) {
            const bytes = await readHandoffFile(bundle.folder, file);
            if (!current) return;
            const url = await makeThumbnail(file, bytes);
            urls.push(url);
            if (!current) return;
            setThumbs((t) => ({ ...t, [item.id]: [...(t[item.id] ?? []), url] }));
          }
        }
        if (current) setVerified(true);
      } catch (e) {
        if (current) setVerifyError(brokenHandoffText(describeError(e)));
      }
    })();
    return () => {
      current = false;
      for (const url of urls) URL.revokeObjectURL(url);
    };
  }, [manifest, bundle.folder]);

  if (!manifest) {
    return (
      <article className="space-y-2 rounded-lg border border-amber-300 bg-amber-50 p-4" data-handoff-card="unreadable">
        <h3 className="flex items-center gap-1.5 text-sm font-bold text-amber-900">
          <TriangleAlert className="h-4 w-4" aria-hidden />
          {T.unreadableHeading}
        </h3>
        <p className="font-mono text-xs break-all text-gray-700">{bundle.folder}</p>
        {bundle.error ? <p className="text-sm break-words text-red-800">{applyTerminology(bundle.error)}</p> : null}
        <p className="text-sm text-gray-800">{T.unreadableBody}</p>
      </article>
    );
  }

  const ready = verified && !verifyError && (copies ? manifest.items.every((i) => copyChoices[i.id]?.companyId != null) : projectId !== null);

  const runImport = async () => {
    if (runningRef.current) return;
    runningRef.current = true;
    setRunning(true);
    setImportError(null);
    const choices: HandoffImportChoices = copies ? { copies: copyChoices } : { projectId, photoTargets };
    try {
      const n = await importHandoffFiles(bundle, choices);
      toast(importedText(n));
      onImported();
    } catch (e) {
      const message = describeError(e);
      setImportError(importFailedCardText(message));
      toast(importFailedToast(message), 'error');
    } finally {
      runningRef.current = false;
      setRunning(false);
    }
  };

  const projectSelectId = `handoff-project-${manifest.handoff_id}`;
  return (
    <article
      className="space-y-3 rounded-lg border border-gray-200 bg-white p-4 shadow-sm"
      data-handoff-card={copies ? 'copies' : 'safety'}
      data-handoff-id={manifest.handoff_id}
    >
      <div>
        <h3 className="text-sm font-bold text-gray-900">
          {copies ? T.copiesHeading : T.safetyHeading}（{manifest.items.length}件）
        </h3>
        <p className="text-xs text-gray-600">
          {manifest.project?.name || T.noProject} ／ 届いた日時 {formatHandoffTime(manifest.created_at)}
        </p>
      </div>
      {!copies ? (
        <div className="space-y-1">
          <label htmlFor={projectSelectId} className="block text-xs font-medium text-gray-700">
            {T.projectSelector}
          </label>
          <SelectBox
            id={projectSelectId}
            value={projectId ?? ''}
            onChange={(e) => setProjectId(e.target.value === '' ? null : Number(e.target.value))}
            className="w-full max-w-md rounded-md border border-gray-300 bg-white px-2 py-1.5 text-sm"
          >
            <option value="">{T.chooseProject}</option>
            {projects.map((p) => (
              <option key={p.id} value={p.id}>
                {p.project_name}
              </option>
            ))}
          </SelectBox>
        </div>
      ) : null}
      {!verified && !verifyError ? (
        <p className="flex items-center gap-1.5 text-xs text-gray-600" role="status">
          <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden />
          {T.verifying}
        </p>
      ) : null}
      {verifyError ? (
        <p className="text-sm break-words text-red-800" role="alert">
          {verifyError}
        </p>
      ) : null}
      <ul className="space-y-3">
        {manifest.items.map((item) => (
          <li key={item.id} className="space-y-2 rounded-md border border-gray-100 bg-gray-50 p-3" data-item-id={item.id}>
            <p className="text-sm font-medium text-gray-900">{itemLine(item, copies)}</p>
            <p className="text-xs text-gray-600">{itemDetails(item)}</p>
            <div className="flex flex-wrap gap-2">
              {(thumbs[item.id] ?? []).map((url, i) => (
                <img
                  key={url}
                  src={url}
                  alt={`${copies ? item.doc_type : item.scene} ${i + 1}枚目`}
                  className="h-24 w-auto rounded border border-gray-200 bg-white object-contain"
                />
              ))}
            </div>
            {copies ? (
              <CopyTargetSelect
                item={item}
                choice={copyChoices[item.id] ?? { workerId: null, companyId: null }}
                workers={workers}
                companies={companies}
                onChange={(c) => setCopyChoices((all) => ({ ...all, [item.id]: c }))}
              />
            ) : (
              <div className="space-y-1">
                <label htmlFor={`photo-target-${item.id}`} className="block text-xs font-medium text-gray-700">
                  {T.attachTarget}
                </label>
                <SelectBox
                  id={`photo-target-${item.id}`}
                  value={photoTargets[item.id] ?? ''}
                  onChange={(e) => setPhotoTargets((all) => ({ ...all, [item.id]: e.target.value }))}
                  className="w-full max-w-md rounded-md border border-gray-300 bg-white px-2 py-1.5 text-sm"
                >
                  {PHOTO_ATTACH_TARGETS.map((t) => (
                    <option key={t} value={t}>
                      {t}
                    </option>
                  ))}
                </SelectBox>
              </div>
            )}
          </li>
        ))}
      </ul>
      {importError ? (
        <p className="text-sm break-words text-red-800" role="alert">
          {importError}
        </p>
      ) : null}
      <div className="flex justify-end">
        <button type="button" {...action('primary')} disabled={!ready || running} onClick={runImport}>
          {running ? <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden /> : <Download className="h-4 w-4" aria-hidden />}
          {running ? T.importing : T.importButton}
        </button>
      </div>
    </article>
  );
}
