// The sidebar's entries, in order. The calendar and the own-profile page have
// none: they are reached from the dashboard, the data page and the search field.
import type { ComponentType } from 'react';
import { ArrowLeftRight, Building2, Database, FolderKanban, LayoutDashboard, Users, type LucideProps } from 'lucide-react';
import type { PageId } from './navigation';

export interface SidebarItem {
  id: PageId;
  label: string;
}

export const SIDEBAR_ITEMS: readonly SidebarItem[] = [
  { id: 'dashboard', label: 'ホーム' },
  { id: 'projects', label: '工事' },
  { id: 'companies', label: '会社' },
  { id: 'workers', label: '作業員' },
  { id: 'exchange', label: '書類のやりとり' },
  { id: 'data-tools', label: '設定とデータ' },
];

/** The line icon of each entry; each entry has its own, so an icon means one place. */
export const SIDEBAR_ICONS: Readonly<Record<string, ComponentType<LucideProps>>> = {
  dashboard: LayoutDashboard,
  projects: FolderKanban,
  companies: Building2,
  workers: Users,
  exchange: ArrowLeftRight,
  'data-tools': Database,
};
