// The structure tab's lists (section "structure": workers and companies) and
// the bring-ins tab (section "bring-ins": machines and site records). Both read
// the same six lists while active and after every change, then refresh the page.
import { useCallback, useEffect, useRef, useState } from 'react';
import { describeError } from '../../core/errors';
import type { ProjectRecord } from '../../data/records';
import { SITE_RECORD_KIND_KEYS, SITE_RECORD_KINDS, type SiteRecordKind } from '../../data/site_record_kinds';
import { LoadErrorPanel } from '../ui/LoadErrorPanel';
import { useToast } from '../ui/Toast';
import { BringInsEditor } from './BringInsEditor';
import { CompaniesView } from './CompaniesView';
import { MachinesView } from './MachinesView';
import { TabRow } from './TabRow';
import { readStructure, type InnerFocus, type StructureData } from './structure_data';
import { NO_CHECKS, WorkersView, type EntryChecks } from './WorkersView';
import { ui, type UiText } from '../../core/terminology';

export interface StructureTabProps {
  project: ProjectRecord;
  section: 'structure' | 'bring-ins';
  active: boolean;
  refreshKey: number;
  onChanged: () => Promise<void>;
  focusInner: InnerFocus | null;
}

export type { InnerFocus } from './structure_data';

export function StructureTab({ project, section, active, refreshKey, onChanged, focusInner }: StructureTabProps) {
  const { toast } = useToast();
  const [data, setData] = useState<StructureData | null>(null);
  const [firstError, setFirstError] = useState<UiText | null>(null);
  const [view, setView] = useState<string>(section === 'structure' ? 'workers' : 'machines');
  const [checks, setChecks] = useState<EntryChecks>(NO_CHECKS);
  const seq = useRef(0);
  const hasData = useRef(false);

  const load = useCallback(async () => {
    const mine = ++seq.current;
    try {
      const next = await readStructure(project.id);
      if (mine !== seq.current) return;
      hasData.current = true;
      setData(next);
      setFirstError(null);
    } catch (e) {
      if (mine !== seq.current) return;
      console.error('体制の読み込みに失敗:', e);
      // Before the first success the lists would claim nothing is registered: show the failure in place instead.
      if (!hasData.current) setFirstError(describeError(e));
      toast(ui`この工事の体制を読み込めませんでした: ${describeError(e)}`, 'error');
    }
  }, [project.id, toast]);

  useEffect(() => {
    if (active) void load();
  }, [active, load, refreshKey]);

  const lastFocus = useRef<number | null>(null);
  useEffect(() => {
    if (section !== 'structure' || focusInner === null || focusInner.serial === lastFocus.current) return;
    lastFocus.current = focusInner.serial;
    setView(focusInner.tab);
  }, [focusInner, section]);

  /** After a change: read again, then let the page refresh. */
  const changed = useCallback(async () => {
    await load();
    await onChanged();
  }, [load, onChanged]);

  const title = section === 'structure' ? '現場に入る作業員と会社' : '持ち込み';
  if (data === null) {
    if (firstError !== null) {
      return (
        <LoadErrorPanel
          level={2}
          title={title}
          message={firstError}
          onRetry={() => {
            setFirstError(null);
            void load();
          }}
        />
      );
    }
    return <p className="text-sm text-gray-500">読み込み中...</p>;
  }

  const idPrefix = `${section}-inner-tab-`;
  const panelPrefix = `${section}-inner-panel-`;
  const tabs =
    section === 'structure'
      ? [
          { id: 'workers', label: `現場に入る作業員 (${data.projectWorkers.length})` },
          { id: 'companies', label: `現場に入る会社 (${data.projectCompanies.length})` },
        ]
      : [
          { id: 'machines', label: `持込機械 (${data.machines.length})` },
          ...SITE_RECORD_KIND_KEYS.map((k) => ({ id: k, label: `${SITE_RECORD_KINDS[k].title} (${data.siteRecords[k].length})` })),
        ];

  return (
    <div className="space-y-4 rounded-lg border border-gray-200 bg-white p-4" data-structure-section={section}>
      <TabRow
        label={section === 'structure' ? '作業員と会社' : '持ち込むもの'}
        tabs={tabs}
        selected={view}
        onSelect={setView}
        idPrefix={idPrefix}
        panelPrefix={panelPrefix}
        small
      />
      <div id={`${panelPrefix}${view}`} role="tabpanel" aria-labelledby={`${idPrefix}${view}`}>
        {view === 'workers' && <WorkersView project={project} data={data} onChanged={changed} checks={checks} setChecks={setChecks} />}
        {view === 'companies' && <CompaniesView project={project} data={data} onChanged={changed} />}
        {view === 'machines' && <MachinesView project={project} data={data} onChanged={changed} />}
        {SITE_RECORD_KIND_KEYS.includes(view as SiteRecordKind) && (
          <BringInsEditor
            key={view}
            kind={view as SiteRecordKind}
            project={project}
            records={data.siteRecords[view as SiteRecordKind]}
            assignedCompanies={data.projectCompanies}
            onChanged={changed}
          />
        )}
      </div>
    </div>
  );
}
