// Looks shared by the received-documents screens, matching the master forms.
export const INPUT =
  'w-full rounded-md border border-gray-300 px-3 py-2 text-sm focus:border-blue-500 focus:outline-none focus:ring-2 focus:ring-blue-200 disabled:bg-gray-50';
export const LABEL = 'mb-1 block text-sm font-medium text-gray-700';
export const NOTE = 'text-xs text-gray-600';
